// Tables the build generates from the folders under fixtures/.
#pragma once

#include "core/asset_table.hpp"

namespace kistenbote::fixtures {

const core::EmbeddedAssetTable& siteTable() noexcept;  // fixtures/site
const core::EmbeddedAssetTable& no404Table() noexcept; // fixtures/no404: no not-found document

} // namespace kistenbote::fixtures
