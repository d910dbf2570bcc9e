/*
 * Defines embeddedAssetTable to return one static, default-constructed EmbeddedAssetTable.
 */
#include "core/embedded_assets.hpp"

namespace kistenbote::core {

const EmbeddedAssetTable& embeddedAssetTable() noexcept {
    static constexpr EmbeddedAssetTable table{};
    return table;
}

} // namespace kistenbote::core
