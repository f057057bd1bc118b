// Application: process-wide settings and facts the game reads or sets (frame
// rate, vertical sync, platform, persistent data folder). The platform layer
// applies the frame settings; headless runs ignore them.
#pragma once

#include <string>

namespace engine {

enum class RuntimePlatform { LinuxDesktop, Android, IPhone, Headless };

class Application {
public:
    static int targetFrameRate();           // -1: platform default
    static void SetTargetFrameRate(int fps);
    static int vSyncCount();                // 0: off
    static void SetVSyncCount(int count);
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform p);
    static bool isMobilePlatform();
    // Folder for save files; set by the platform (or --save-dir) at start-up.
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(std::string path);
    // Whether anyone set it; until then it is ".", the working folder.
    static bool hasPersistentDataPath();
};

}  // namespace engine
