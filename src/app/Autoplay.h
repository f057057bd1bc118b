// The autoplay bot and the level report of bot and replay runs.
//
// The bot plays as a player would: it looks at the live level (the items and
// obstacles in the item grid, the blocks left in the active column, the
// wallet), chooses a drag, and performs it as real pointer input, injected
// into the scene's input devices one frame at a time at screen points that
// the main camera computes from the cells' world positions. Between drags it
// buys the upgrades it can afford, and after a level it claims the reward (or
// retries a lost level) through the calls the game's buttons make. It runs in
// the input phase, after the devices, so what it injects is applied in the
// next frame and every choice depends only on the game's state: the same seed
// gives the same game.
//
// The level report prints one line per finished level; it listens to the
// level controller and works the same whoever plays (the bot, a replay).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace engine {
class InputDevices;
class Scene;
}  // namespace engine

namespace forgefall {

// [SECTION] What the bot sees

// One cell of the item grid as the bot sees it.
struct BoardCell {
    enum class Kind { Empty, Item, Dynamite, Obstacle };
    Kind kind = Kind::Empty;
    engine::Vec3 position{0};  // world, the cell's own
    engine::Vec3 aim{0};       // where a drag points: the middle of what the cell holds
    int level = 0;             // of an item
};

struct Board {
    std::vector<BoardCell> cells;
    // Cells next to each cell (a drag between them crosses no other cell).
    std::vector<std::vector<int>> neighbours;
    // Health the blocks left in the active column take from a falling item.
    float columnDamage = 0;
    // Health of a merged item of a level, with the upgrades bought so far.
    std::function<float(int)> health;

    // Fills `neighbours` from the positions: cells as close as the closest
    // pair (with a little slack) are neighbours, so a regular grid gets its
    // rows and columns and no diagonals.
    void Connect();
};

// A drag as the cells it passes, in order (indices into Board::cells); a
// walk may pass a cell again. Empty: no drag now.
using Strategy = std::function<std::vector<int>(const Board&)>;

// The bot's own choice: the fewest items whose merge survives the active
// column (it wins the level); when no drag can, the drag of the greatest
// summed level, which clears the most blocks for the rounds after. Only items
// are passed, so no obstacle ever spoils the drag.
std::vector<int> ChooseDrag(const Board& board);

// One item a round: the strongest on the board (the first of equals), so the
// grid is spent one drop at a time. Empty when the board holds no item.
std::vector<int> ChooseSingle(const Board& board);

// A careless player: the drag of the greatest summed level whether it wins
// or not, and on into a dynamite next to its end when there is one, so the
// queued items are lost (and the level with them once the grid is empty).
std::vector<int> ChooseCareless(const Board& board);

// How fast the bot acts. The zero pace acts as soon as the game lets it (a
// quarter cell a frame); a person's pace waits before each drag, holds the
// press, traces a few cells a second and taps a button a while after it
// shows.
struct Pace {
    double thinkSeconds = 0;    // after the grid is ready, before a drag
    double pressSeconds = 0;    // the press held before the pointer moves
    double cellsPerSecond = 0;  // 0: a quarter of a cell a frame
    double tapSeconds = 0;      // a button tapped this long after it shows; 0: at once
};
// About 0.8 s before a drag, a 0.15 s press, 5 cells a second, a tap 0.6 s
// after its button shows.
Pace HumanPace();

// [SECTION] Actions of the game's buttons and of the developer menu

// The names a recording stores: the buttons the bot presses, and the
// developer menu's entries (a replay then takes the same way).
inline constexpr std::string_view kClaim = "claim";
inline constexpr std::string_view kRetry = "retry";
inline constexpr std::string_view kUpgradeHealth = "upgrade-health";
inline constexpr std::string_view kUpgradeLevel = "upgrade-level";
inline constexpr std::string_view kUpgradeIncome = "upgrade-income";
// The level built again from its start, with the main menu over it.
inline constexpr std::string_view kRestart = "restart";
// 100 gold into the wallet, to try the upgrades.
inline constexpr std::string_view kAddGold = "add-gold";
bool IsAction(std::string_view name);
// The actions done by tapping a window's button (claim, retry): a press and a
// release at the button's centre, fed to the current scene's devices and
// applied in their next update. Run before the devices, the tap lands in the
// same frame. Without the window they do what its button does.
bool IsButtonTap(std::string_view name);
// Does what the button of that name does; false when the game refuses it now
// (nothing to claim, too little gold, an upgrade at its last level, no level
// controller or wallet in the scene).
bool PerformAction(std::string_view name);

// [SECTION] The level report

struct LevelResult {
    int level = 0;
    int templateIndex = 0;
    bool won = false;
    int rounds = 0;
    double seconds = 0;  // game time from the start to the outcome
    std::uint64_t gold = 0;  // at the outcome
    std::uint64_t gems = 0;  // once the game moved on (the reward claimed)
};
// "level=<n> template=<i> result=<won|lost> rounds=<r> seconds=<s> gold=<g> gems=<m>"
std::string FormatResult(const LevelResult& result);

// Reports each level once the game moves on from it (so the gems include the
// claimed reward), or at Flush when the run ends first.
class LevelReport {
public:
    explicit LevelReport(std::function<void(const LevelResult&)> onResult);
    LevelReport(const LevelReport&) = delete;
    LevelReport& operator=(const LevelReport&) = delete;

    // Reports an ended level the game has not moved on from.
    void Flush();
    int reported() const { return reported_; }
    // Rounds of the level in play so far (1 in its first round).
    int rounds() const { return rounds_; }
    bool outcomePending() const { return pending_; }

private:
    void Started();
    void Ended(bool won);

    std::function<void(const LevelResult&)> onResult_;
    LevelResult current_;
    double startedAt_ = 0;
    int rounds_ = 1;
    bool pending_ = false;
    int reported_ = 0;
    // To the level controller there was at the start, and to the items.
    engine::Connections connections_;
};

// [SECTION] The bot

class Autoplay {
public:
    struct Options {
        int levels = -1;  // stop after this many reported levels; < 0: never
        Strategy strategy = ChooseDrag;
        // Buys the upgrades it can afford before each drag.
        bool buyUpgrades = true;
        Pace pace;
        // Every action performed, for a recording.
        std::function<void(std::string_view action)> onAction;
        std::function<void(const LevelResult&)> onResult;
        // Asked once when the bot is done (its levels played, or stuck).
        std::function<void()> onDone;
    };

    // Runs in the scene's input phase from now on; `devices` must be the
    // scene's, so the hook runs after them (the taps on the windows' buttons
    // run before them).
    Autoplay(engine::Scene& scene, engine::InputDevices& devices, Options options);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // Why the bot gave up, or empty.
    const std::string& stuck() const { return stuck_; }
    // Reports a level that ended before the run did but was not moved on from.
    void Flush() { report_.Flush(); }
    const LevelReport& report() const { return report_; }

private:
    // The window's buttons, tapped before the devices update (see IsButtonTap).
    void BeforeInput();
    void Frame();
    void Act(std::string_view action);
    void Stuck(std::string why);
    bool ReadyToDrag();
    void BuyUpgrades();
    bool StartDrag();
    void StepDrag();
    // At a person's pace: the next upgrade tap or the drag once its wait is over.
    void PacedTurn(double now);

    engine::Scene& scene_;
    engine::InputDevices& devices_;
    Options options_;
    LevelReport report_;
    int hook_ = -1;
    int tapHook_ = -1;
    // BeforeInput acted on the level's outcome in this frame.
    bool tapped_ = false;
    std::string stuck_;
    int quitIn_ = -1;
    bool done_ = false;

    // The drag in progress: world points, one a frame, then the release.
    std::vector<engine::Vec3> drag_;
    std::size_t dragAt_ = 0;
    int emptyBoards_ = 0;
    // Merges seen, and drags in a row that made none.
    int merges_ = 0;
    int mergesAtLastDrag_ = 0;
    int idleDrags_ = 0;
    int dragsThisLevel_ = 0;
    engine::Connection merged_;
    int noLevelFrames_ = 0;
    int readyFrames_ = 0;
    int cameraWait_ = 0;  // frames ready but for a camera that keeps moving
    engine::Vec3 lastCameraPosition_{0};
    engine::Quat lastCameraRotation_{1, 0, 0, 0};
    double endedSeen_ = -1;  // game time the level's outcome was first seen
    double levelSeen_ = 0;   // game time the level in play was first seen
    int levelsSeen_ = 0;
    double turnAt_ = -1;  // game time of the paced bot's next tap or drag
};

// The named ways the bot plays, for --autoplay=NAME: "best" (the default:
// ChooseDrag, buying upgrades), "nobuy" (ChooseDrag at upgrade level 1),
// "singles" (ChooseSingle, buying nothing), "human" (best at HumanPace) and
// "careless" (ChooseCareless, buying upgrades).
// False for another name, `options` untouched.
bool ApplyAutoplayStyle(std::string_view name, Autoplay::Options& options);

}  // namespace forgefall
