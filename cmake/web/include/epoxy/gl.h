// The web build's stand-in for the desktop GL loader: WebGL 2 is OpenGL ES
// 3.0 and its functions are linked directly, so the ES headers are all that
// is needed.
#pragma once

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
