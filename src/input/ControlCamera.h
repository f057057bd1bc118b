// The camera the on-screen controls measure the pointer with: the main
// camera agent's, through the camera controller. Null while any link of that
// chain is missing.
#pragma once

namespace engine {
class Camera;
}

const engine::Camera* ControlCamera();
