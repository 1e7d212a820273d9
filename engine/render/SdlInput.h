// The SDL2 input front end; it lives with the UI input (library engine_ui_sdl).
#pragma once

#include "engine/ui/sdl/SdlInput.h"
