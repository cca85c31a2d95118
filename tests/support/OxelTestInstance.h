// Installs a machine singleton for one test: a configuration and whatever members the test sets.
#pragma once

#include "OfflineOxel.h"

// The test owns the configuration and the devices it sets on oxel().
using OxelTestInstance = OfflineOxel;
