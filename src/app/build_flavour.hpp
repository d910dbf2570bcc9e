// Which of the three builds this is. Chosen by compile definitions in
// src/shell/CMakeLists.txt; the product defines neither.
#pragma once

namespace kistenbote::app {

enum class BuildFlavour {
    Product,     // serves the compiled-in table
    Development, // loads devUrl instead; never serves the table
    Automation,  // the product's sources with WebDriver automation allowed: tests only
};

#if defined(KISTENBOTE_DEVELOPMENT_BUILD) && defined(KISTENBOTE_ALLOW_AUTOMATION)
#error "the development build does not allow automation"
#elif defined(KISTENBOTE_DEVELOPMENT_BUILD)
inline constexpr BuildFlavour Flavour = BuildFlavour::Development;
#elif defined(KISTENBOTE_ALLOW_AUTOMATION)
inline constexpr BuildFlavour Flavour = BuildFlavour::Automation;
#else
inline constexpr BuildFlavour Flavour = BuildFlavour::Product;
#endif

inline constexpr bool ServesEmbeddedTable = Flavour != BuildFlavour::Development;

} // namespace kistenbote::app
