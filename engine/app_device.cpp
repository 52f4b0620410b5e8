/*
 * Asks the installed function again on every call and stores no device itself.
 */
#include "engine/app_device.h"

namespace {
plat::Device* (*g_source)() = nullptr;
}  // namespace

void SetAppDeviceSource(plat::Device* (*source)()) { g_source = source; }
plat::Device* AppDevice() { return g_source ? g_source() : nullptr; }
