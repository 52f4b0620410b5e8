// The device the application presents on, for the engine parts that draw
// outside a scene (the movie window). The application installs the source
// at start-up; without one there is no device.
#pragma once

namespace plat { class Device; }

void SetAppDeviceSource(plat::Device* (*source)());
plat::Device* AppDevice();
