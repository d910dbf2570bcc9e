// The table made from the web export; defined by the generated code in kistenbote_assets.
#pragma once

#include "core/asset_table.hpp"

namespace kistenbote::core {

const EmbeddedAssetTable& embeddedAssetTable() noexcept;

} // namespace kistenbote::core
