#pragma once
#include "manifest/app_manifest.hpp"

namespace manifest {
/// The page's files, generated from the page build.
AssetTable generated_assets();
}  // namespace manifest
