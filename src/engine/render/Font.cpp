#include "engine/render/Font.h"
