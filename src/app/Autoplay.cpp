#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include <glm/geometric.hpp>

#include "economy/CurrencyController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelsGenerator.h"
#include "grid/Cell.h"
#include "grid/Grid.h"
#include "grid/ICellItem.h"
#include "grid/MergeQueueData.h"
#include "grid/PlayerController.h"
#include "items/Block.h"
#include "items/Dynamite.h"
#include "items/Item.h"
#include "ui/CompletedWindow.h"
#include "ui/GameOverWindow.h"
#include "ui/HyperCasualButton.h"

namespace forgefall {
namespace {

// A level that lasts longer than this has the bot stuck (game seconds).
constexpr double kLevelTimeout = 600;
// Frames without a level, or without a drag to make, before the bot gives up.
constexpr int kNoLevelFrames = 600;
constexpr int kNoDragFrames = 600;
// Frames the grid must stand still (camera settled, items shown) before a drag.
constexpr int kSettleFrames = 12;
// A camera that never settles (a drifting rig) is waited for this long at most.
constexpr int kCameraPatience = 180;
// Waits after an outcome before pressing the window's button (game seconds).
constexpr double kClaimMargin = 0.5;
constexpr double kRetryWait = 1.0;
// Drags in a row that merge nothing before the bot gives up.
constexpr int kIdleDrags = 5;
// Paths the drag search looks at before it takes the best found.
constexpr long kSearchBudget = 200000;

Level* LiveLevel() { return LevelsGenerator::Instance ? LevelsGenerator::Instance->CurrentLevel() : nullptr; }

// Accepts null, so a reference that has lost its object and an object marked destroyed are both
// skipped by the same test.
bool Alive(const engine::Object* o) { return o && !o->IsDestroyed(); }

// [SECTION] Observation

Board Observe(const Level& level) {
    Board board;
    const MergeQueueData* data = level.MergeQueueData();
    // Without data every merge has health 0, which cannot exceed a column damage of 0 or more, so
    // the search then settles for the largest sum. The function keeps the raw data pointer, so the
    // board must not be used after that data is gone.
    board.health = [data](int l) { return data ? data->GetHealth(l) : 0.0f; };
    if (Grid* grid = level.GridItems()) {
        for (const auto& ref : grid->Cells()) {
            Cell* cell = ref.Get();
            if (!Alive(cell)) continue;
            BoardCell seen;
            seen.position = cell->transform().position();
            seen.aim = seen.position;
            if (!cell->IsFree()) {
                ICellItem* child = cell->Child();
                // The pointer's cast must meet the collider, wherever the model puts it.
                const engine::Collider* body = child->Transform().gameObject().GetComponentInChildren<engine::Collider>();
                // A collider with empty bounds gives no usable centre, so the aim stays at the
                // cell's own position.
                if (body && glm::length(body->bounds().size()) > 0) seen.aim = body->bounds().center();
                if (auto* item = dynamic_cast<Item*>(child)) {
                    // An item already on its way to a merge is as good as gone.
                    seen.kind = item->CurrentState() == Item::State::Idle ? BoardCell::Kind::Item
                                                                          : BoardCell::Kind::Obstacle;
                    seen.level = item->Level();
                } else if (dynamic_cast<Dynamite*>(child)) {
                    seen.kind = BoardCell::Kind::Dynamite;
                } else {
                    seen.kind = BoardCell::Kind::Obstacle;
                }
            }
            // Free cells go in too, so the spacing is measured over the whole grid. Destroyed
            // cells are left out, so an index into the board is not an index into the grid.
            board.cells.push_back(seen);
        }
    }
    // Must follow the last push, since the neighbour lists are sized by the cells and hold indices
    // into them.
    board.Connect();

    // The blocks of the active column: those whose nearest column top, across
    // the level, is the active one, below that top.
    Grid* columns = level.GridColumns();
    if (!columns) return board;
    std::vector<engine::Vec3> tops;
    for (const auto& ref : columns->Cells())
        if (Cell* c = ref.Get()) tops.push_back(c->transform().position());
    const int active = level.currentColumnIndex;
    if (active < 0 || active >= static_cast<int>(tops.size())) return board;
    for (Block* block : level.gameObject().GetComponentsInChildren<Block>()) {
        if (block->IsDestroyed() || static_cast<const engine::Object*>(block)->IsDestroyed()) continue;
        const engine::Vec3 p = block->transform().position();
        int nearest = 0;
        float best = std::numeric_limits<float>::max();
        for (std::size_t i = 0; i < tops.size(); ++i) {
            // Only the horizontal distance picks the column; height is compared separately below.
            // On a tie the earlier column keeps the block.
            const float dx = p.x - tops[i].x, dz = p.z - tops[i].z;
            const float d = dx * dx + dz * dz;
            if (d < best) best = d, nearest = static_cast<int>(i);
        }
        if (nearest == active && p.y < tops[static_cast<std::size_t>(active)].y) board.columnDamage += block->Damage();
    }
    return board;
}

// [SECTION] Search

struct Search {
    // Depth-first search for a path of neighbouring items that uses no cell twice. It keeps a
    // reference to the board, which must outlive it, and one path that is grown and shrunk in
    // place.
    explicit Search(const Board& b) : board(b), used(b.cells.size(), 0) {}

    const Board& board;
    std::vector<char> used;
    std::vector<int> path;
    int sum = 0;
    // Levels of the items not on the current path; the caller sets it to the total of all items
    // before each start.
    int unusedSum = 0;
    // Shared by all starting cells, so an early start with many paths can use up what later ones
    // would get.
    long budget = kSearchBudget;
    std::vector<int> win, best;
    // Starts below zero so that the first path is taken even if its levels add up to 0.
    int winSum = 0, bestSum = -1;

    // Health equal to the damage is not a win: with damage 6, a merge needs health above 6.
    bool Wins(int s) const { return board.health && board.health(s) > board.columnDamage; }

    // Adds one cell, records the path if it is better, tries each unused neighbouring item, then
    // takes the cell off again. The state after the call is the same as before it, which the
    // caller's loop depends on.
    void Visit(int c) {
        // Tested before anything changes, so running out of budget still unwinds through the
        // callers with a consistent path.
        if (--budget < 0) return;
        const int level = board.cells[static_cast<std::size_t>(c)].level;
        used[static_cast<std::size_t>(c)] = 1;
        path.push_back(c);
        sum += level;
        unusedSum -= level;
        const bool wins = Wins(sum);
        if (wins) {
            // Fewer cells win first, then the smaller sum, so a win spends as little of the board
            // as it can: 3 cells summing to 5 replace 3 cells summing to 7.
            if (win.empty() || path.size() < win.size() || (path.size() == win.size() && sum < winSum))
                win = path, winSum = sum;
        } else if (win.empty() && (sum > bestSum || (sum == bestSum && path.size() < best.size()))) {
            best = path, bestSum = sum;
        }
        // A win is not bettered by going on; a longer path than a known win
        // is no better, and a path that cannot beat the best sum is dropped.
        bool extend = !wins;
        // With a win of 3 cells known, a path of 2 stops here, because one more cell could only
        // equal it. Wins of equal length are therefore compared only between cells tried from the
        // same parent, whose loop was already running, or between single starting cells.
        if (!win.empty() && path.size() + 1 >= win.size()) extend = false;
        // The two sums always add up to the total of all item levels, so this cut applies once the
        // best path has collected everything: with items 1, 2 and 3, once the best sum is 6.
        if (win.empty() && sum + unusedSum <= bestSum) extend = false;
        if (extend)
            for (int n : board.neighbours[static_cast<std::size_t>(c)])
                if (!used[static_cast<std::size_t>(n)] &&
                    board.cells[static_cast<std::size_t>(n)].kind == BoardCell::Kind::Item)
                    Visit(n);
        // Undoes the four changes made on entry; a return added between them would corrupt the
        // search for every later path.
        path.pop_back();
        sum -= level;
        unusedSum += level;
        used[static_cast<std::size_t>(c)] = 0;
    }
};

// [SECTION] Drag geometry

// One point a frame: the press held `holdFrames` frames in all, then
// `framesPerCell` steps per cell spacing (a quarter of a cell at 4, so the
// pointer's cast sweeps every cell it crosses), then the release.
std::vector<engine::Vec3> DragPoints(const Board& board, const std::vector<int>& walk, int framesPerCell,
                                     int holdFrames) {
    float spacing = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < board.cells.size(); ++i)
        for (int n : board.neighbours[i])
            spacing = std::min(spacing, glm::length(board.cells[i].position - board.cells[static_cast<std::size_t>(n)].position));
    if (spacing == std::numeric_limits<float>::max() || spacing <= 0) spacing = 1;
    const float step = spacing / static_cast<float>(std::max(4, framesPerCell));

    std::vector<engine::Vec3> points;
    auto at = [&](int i) { return board.cells[static_cast<std::size_t>(i)].aim; };
    for (int k = 0; k < std::max(3, holdFrames); ++k) points.push_back(at(walk.front()));
    for (std::size_t k = 1; k < walk.size(); ++k) {
        const engine::Vec3 a = at(walk[k - 1]), b = at(walk[k]);
        const int steps = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / step)));
        for (int s = 1; s <= steps; ++s) points.push_back(a + (b - a) * (static_cast<float>(s) / steps));
    }
    points.push_back(points.back());
    points.push_back(points.back());
    return points;
}

// Frames a span of game time covers on the running step.
int FramesOf(double seconds) {
    const double dt = engine::Time::deltaTime() > 0 ? engine::Time::deltaTime() : 1.0 / 60;
    return static_cast<int>(std::lround(seconds / dt));
}

// The upgrade a button name buys, on the live level's merge data.
MergeQueueData::Upgrade* UpgradeNamed(std::string_view name) {
    Level* level = LiveLevel();
    MergeQueueData* data = level ? level->MergeQueueData() : nullptr;
    if (!data) return nullptr;
    return name == kUpgradeHealth  ? &data->healthStep
           : name == kUpgradeLevel ? &data->initialPrefabLevel
           : name == kUpgradeIncome ? &data->incomeStep
                                    : nullptr;
}

// Health first (it wins levels), then stronger refills, then income.
constexpr std::string_view kUpgradeOrder[] = {kUpgradeHealth, kUpgradeLevel, kUpgradeIncome};

// The first upgrade of kUpgradeOrder the wallet can pay for now, or empty.
std::string_view AffordableUpgrade() {
    const CurrencyController* wallet = CurrencyController::Instance;
    for (std::string_view name : kUpgradeOrder) {
        const MergeQueueData::Upgrade* u = UpgradeNamed(name);
        if (u && wallet && !u->IsLastLevel() && wallet->GoldAmount() >= u->Price()) return name;
    }
    return {};
}

engine::Vec2 ScreenPoint(engine::Vec3 world) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return engine::Vec2(0);
    const engine::Vec3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

}  // namespace

// [SECTION] Board

void Board::Connect() {
    // Starts from empty lists, so a second call does not double the entries, and each cell has a
    // list even when the function returns early.
    neighbours.assign(cells.size(), {});
    float closest = std::numeric_limits<float>::max();
    // The closest pair sets the scale for the whole board, so this expects distinct positions on
    // an even grid; two cells at one position would make the reach 0.
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t j = i + 1; j < cells.size(); ++j)
            closest = std::min(closest, glm::length(cells[i].position - cells[j].position));
    // Still at the maximum means fewer than two cells, so there is nothing to link.
    if (closest == std::numeric_limits<float>::max()) return;
    // Diagonals are √2 times as far; this keeps them out and rows in.
    const float reach = closest * 1.2f;
    // Both orders of a pair are visited, so the links go both ways. For cells 2 apart the reach is
    // 2.4, and a diagonal at about 2.83 stays out.
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t j = 0; j < cells.size(); ++j)
            if (i != j && glm::length(cells[i].position - cells[j].position) <= reach)
                neighbours[i].push_back(static_cast<int>(j));
}

// Tries every item as the start of a path and returns cell indices in drag order. The result is
// empty when the board has no items, and may be a single cell.
std::vector<int> ChooseDrag(const Board& board) {
    Search search(board);
    int total = 0;
    for (const BoardCell& c : board.cells)
        if (c.kind == BoardCell::Kind::Item) total += c.level;
    for (std::size_t c = 0; c < board.cells.size(); ++c) {
        if (board.cells[c].kind != BoardCell::Kind::Item) continue;
        search.unusedSum = total;
        search.Visit(static_cast<int>(c));
        // The budget is spent, so further starts would return at once; the best path found so far
        // is used.
        if (search.budget < 0) break;
    }
    // Any winning path goes before the largest sum, even when its own sum is smaller.
    return search.win.empty() ? search.best : search.win;
}

std::vector<int> ChooseSingle(const Board& board) {
    int best = -1;
    for (std::size_t c = 0; c < board.cells.size(); ++c)
        if (board.cells[c].kind == BoardCell::Kind::Item &&
            (best < 0 || board.cells[c].level > board.cells[static_cast<std::size_t>(best)].level))
            best = static_cast<int>(c);
    if (best < 0) return {};
    return {best};
}

std::vector<int> ChooseCareless(const Board& board) {
    // No drag wins for this search, so it takes the greatest sum.
    Board greedy = board;
    greedy.health = nullptr;
    std::vector<int> walk = ChooseDrag(greedy);
    if (walk.empty()) return walk;
    auto dynamiteNextTo = [&](int cell) {
        for (int n : board.neighbours[static_cast<std::size_t>(cell)])
            if (board.cells[static_cast<std::size_t>(n)].kind == BoardCell::Kind::Dynamite) return n;
        return -1;
    };
    // The same drag the other way round when only its start has a dynamite by.
    if (dynamiteNextTo(walk.back()) < 0 && dynamiteNextTo(walk.front()) >= 0) std::reverse(walk.begin(), walk.end());
    if (const int d = dynamiteNextTo(walk.back()); d >= 0) walk.push_back(d);
    return walk;
}

Pace HumanPace() { return Pace{0.8, 0.15, 5, 0.6}; }

bool ApplyAutoplayStyle(std::string_view name, Autoplay::Options& options) {
    struct Style {
        std::string_view name;
        Strategy strategy;
        bool buys;
        Pace pace;
    };
    const Style styles[] = {
        {"best", ChooseDrag, true, {}},          {"nobuy", ChooseDrag, false, {}},
        {"singles", ChooseSingle, false, {}},    {"careless", ChooseCareless, true, {}},
        {"human", ChooseDrag, true, HumanPace()},
    };
    for (const Style& s : styles) {
        if (s.name != name) continue;
        options.strategy = s.strategy;
        options.buyUpgrades = s.buys;
        options.pace = s.pace;
        return true;
    }
    return false;
}

// [SECTION] Actions

bool IsAction(std::string_view name) {
    // Lists the same names that PerformAction handles; a new action has to be added in both
    // places.
    return name == kClaim || name == kRetry || name == kUpgradeHealth || name == kUpgradeLevel ||
           name == kUpgradeIncome || name == kRestart || name == kAddGold;
}

bool IsButtonTap(std::string_view name) { return name == kClaim || name == kRetry; }

// Taps the first shown button of an open window at its centre, as a finger
// does: a press and a release that the devices apply in one update, which the
// interface's event system takes as a click. False when the window is not
// open or shows none of them, or there are no devices to feed.
bool TapShown(const UIWindow* window, std::initializer_list<HyperCasualButton*> buttons) {
    engine::InputDevices* devices = engine::Input::devices();
    if (!window || !window->IsOpen() || !devices) return false;
    for (HyperCasualButton* button : buttons) {
        if (!button || !button->gameObject().activeInHierarchy()) continue;
        const engine::RectLayout layout = engine::RectTransform::LayoutOf(button->gameObject());
        const engine::Rect& r = layout.rect;
        const engine::Vec2 centre(layout.toScreen * engine::Vec4(r.x + r.width / 2, r.y + r.height / 2, 0, 1));
        engine::InputEvent e;
        e.fromAction = true;
        e.kind = engine::InputEvent::Kind::MouseMove;
        e.position = centre;
        devices->Inject(e);
        e.kind = engine::InputEvent::Kind::MouseButton;
        for (bool down : {true, false}) {
            e.down = down;
            devices->Inject(e);
        }
        return true;
    }
    return false;
}

bool PerformAction(std::string_view name) {
    LevelController* controller = LevelController::Instance;
    CurrencyController* wallet = CurrencyController::Instance;
    if (name == kClaim) {
        // The completed window's claim (or next) button; without the window,
        // what that button does: the level reward once, then on.
        if (!controller || !controller->IsLevelCompleted() || controller->IsOnLevel()) return false;
        if (CompletedWindow* w = CompletedWindow::Instance;
            w && TapShown(w, {w->claimButton.Get(), w->nextButton.Get()}))
            return true;
        if (wallet) wallet->AddLevelReward(1);
        controller->ResetLevel();
        return true;
    }
    if (name == kRetry) {
        if (!controller || !controller->IsLevelFailed() || controller->IsOnLevel()) return false;
        if (GameOverWindow* w = GameOverWindow::Instance; w && TapShown(w, {w->nextButton.Get()})) return true;
        controller->ResetLevel();
        return true;
    }
    if (name == kRestart) {
        if (!controller) return false;
        controller->RestartLevel();
        return true;
    }
    if (name == kAddGold) {
        if (!wallet) return false;
        wallet->IncreaseGold(100);
        return true;
    }
    MergeQueueData::Upgrade* upgrade = UpgradeNamed(name);
    if (!wallet || !upgrade || upgrade->IsLastLevel() || wallet->GoldAmount() < upgrade->Price()) return false;
    // The upgrade button: pay the price, then the merge data's own upgrade.
    wallet->ReduceGold(upgrade->Price());
    MergeQueueData& data = *LiveLevel()->MergeQueueData();
    if (name == kUpgradeLevel)
        data.UpgradeInitialLevel();
    else if (name == kUpgradeHealth)
        data.UpgradeHealth();
    else
        data.UpgradeIncome();
    return true;
}

// [SECTION] Level report

std::string FormatResult(const LevelResult& r) {
    char line[256];
    // A line too long for the buffer is cut short but still terminated. The casts match the %llu
    // format whatever width the amounts have.
    std::snprintf(line, sizeof line, "level=%d template=%d result=%s rounds=%d seconds=%.2f gold=%llu gems=%llu",
                  r.level, r.templateIndex, r.won ? "won" : "lost", r.rounds, r.seconds,
                  static_cast<unsigned long long>(r.gold), static_cast<unsigned long long>(r.gems));
    return line;
}

LevelReport::LevelReport(std::function<void(const LevelResult&)> onResult) : onResult_(std::move(onResult)) {
    LevelController* controller = LevelController::Instance;
    if (!controller) return;
    connections_ += controller->OnLevelStart().Connect([this] { Started(); });
    connections_ += controller->OnLevelComplete().Connect([this] { Ended(true); });
    connections_ += controller->OnLevelFail().Connect([this] { Ended(false); });
    connections_ += Item::OnDestroyed.Connect([this](Item&) {
        if (LevelController::Instance && LevelController::Instance->IsOnLevel()) ++rounds_;
    });
    // A level started while the data loaded counts from here.
    if (controller->IsOnLevel()) Started();
}

void LevelReport::Started() {
    // Must come first, because the lines below overwrite the result of the level before.
    Flush();
    startedAt_ = engine::Time::timeAsDouble();
    rounds_ = 1;
    current_ = {};
    current_.level = LevelController::Instance ? LevelController::Instance->CurrentLevel() : 0;
    current_.templateIndex = LevelsGenerator::Instance ? LevelsGenerator::Instance->currentLevelsIndex : 0;
}

// Only stores the result; it is handed out when the next level starts.
void LevelReport::Ended(bool won) {
    current_.won = won;
    current_.rounds = rounds_;
    current_.seconds = engine::Time::timeAsDouble() - startedAt_;
    current_.gold = CurrencyController::Instance ? CurrencyController::Instance->GoldAmount() : 0;
    pending_ = true;
}

// Reports each ended level once. Gems are read here and not at the end of the level, so those
// gained in between are included, while gold is the amount at the end.
void LevelReport::Flush() {
    if (!pending_) return;
    pending_ = false;
    current_.gems = CurrencyController::Instance ? CurrencyController::Instance->GemsAmount() : 0;
    ++reported_;
    if (onResult_) onResult_(current_);
}

// [SECTION] Autoplay

Autoplay::Autoplay(engine::Scene& scene, engine::InputDevices& devices, Options options)
    : scene_(scene), devices_(devices), options_(std::move(options)), report_(options_.onResult) {
    tapHook_ = scene_.AddHook(engine::Phase::Input, [this] { BeforeInput(); }, engine::Scene::HookOrder::First);
    hook_ = scene_.AddHook(engine::Phase::Input, [this] { Frame(); });
    merged_ = PlayerController::MergeQueue::OnMerged.Connect([this](IMergeable&) { ++merges_; });
}

Autoplay::~Autoplay() {
    scene_.RemoveHook(tapHook_);
    scene_.RemoveHook(hook_);
}

// Tells the listener only about actions that took effect. A refused claim or retry is attempted
// again on the next frame, as long as the level is still over.
void Autoplay::Act(std::string_view action) {
    if (!PerformAction(action)) return;
    if (options_.onAction) options_.onAction(action);
}

// The first reason stands: later calls return early, so the finish callback runs once.
void Autoplay::Stuck(std::string why) {
    if (done_) return;
    stuck_ = std::move(why);
    done_ = true;
    if (options_.onDone) options_.onDone();
}

void Autoplay::BeforeInput() {
    tapped_ = false;
    // As Frame would decide it: the outcome seen in an earlier frame, and its wait over.
    if (done_ || quitIn_ >= 0 || !drag_.empty() || endedSeen_ < 0) return;
    LevelController* controller = LevelController::Instance;
    if (!controller || !LiveLevel() || controller->IsOnLevel()) return;
    const double now = engine::Time::timeAsDouble();
    const double tap = options_.pace.tapSeconds;
    if (controller->IsLevelCompleted() &&
        now - endedSeen_ >= controller->delayAfterLevelComplete + std::max(kClaimMargin, tap)) {
        Act(kClaim);
        tapped_ = true;
    } else if (controller->IsLevelFailed() && now - endedSeen_ >= kRetryWait + tap) {
        Act(kRetry);
        tapped_ = true;
    }
}

void Autoplay::Frame() {
    if (done_) return;
    if (quitIn_ >= 0) {
        // A few frames more, so the last level's save is committed.
        if (quitIn_-- == 0) {
            done_ = true;
            if (options_.onDone) options_.onDone();
        }
        return;
    }
    if (!drag_.empty()) {
        StepDrag();
        return;
    }
    LevelController* controller = LevelController::Instance;
    Level* level = LiveLevel();
    if (!controller || !level) {
        if (++noLevelFrames_ > kNoLevelFrames)
            Stuck(controller ? "no level was spawned (the levels generator has none to build)"
                             : "the scene has no LevelController, so there is no level to play");
        return;
    }
    noLevelFrames_ = 0;
    const double now = engine::Time::timeAsDouble();

    // The frame of a tap goes on as the frame of the outcome does, whatever
    // the tap started: the next level is taken up from the next frame.
    if (!controller->IsOnLevel() || tapped_) {
        if (endedSeen_ < 0) endedSeen_ = now;
        if (options_.levels >= 0 && report_.reported() >= options_.levels) quitIn_ = 2;
        return;
    }
    if (endedSeen_ >= 0 || levelsSeen_ == 0) {
        endedSeen_ = -1;
        levelSeen_ = now;
        ++levelsSeen_;
        readyFrames_ = 0;
        idleDrags_ = 0;
        dragsThisLevel_ = 0;
        mergesAtLastDrag_ = merges_;
    }
    if (options_.levels >= 0 && report_.reported() >= options_.levels) {
        quitIn_ = 2;
        return;
    }
    if (now - levelSeen_ > kLevelTimeout) {
        Stuck("level " + std::to_string(controller->CurrentLevel()) + " did not end in " +
              std::to_string(static_cast<int>(kLevelTimeout)) + " seconds of play");
        return;
    }
    if (!ReadyToDrag()) {
        turnAt_ = -1;
        return;
    }
    if (options_.pace.thinkSeconds > 0 || options_.pace.tapSeconds > 0) return PacedTurn(now);
    BuyUpgrades();
    StartDrag();
}

bool Autoplay::ReadyToDrag() {
    PlayerController* player = PlayerController::Inctance;
    engine::Camera* camera = engine::Camera::main();
    bool ready = player && player->IsEnabled() && player->FlyingQueuesCount() == 0 && camera;
    if (camera) {
        const engine::Vec3 p = camera->transform().position();
        const engine::Quat r = camera->transform().rotation();
        // A quaternion and its negative are the same rotation, so the absolute dot product is near
        // 1 when the camera has not turned.
        const bool moving =
            glm::length(p - lastCameraPosition_) > 1e-4f || std::abs(glm::dot(r, lastCameraRotation_)) < 1 - 1e-6f;
        lastCameraPosition_ = p;
        lastCameraRotation_ = r;
        // Screen points follow the camera each frame, so a drag on a moving
        // view still lands; waiting is only for the view to be the grid's.
        cameraWait_ = ready && moving ? cameraWait_ + 1 : 0;
        // With the player ready and the camera always moving, 180 calls are refused, the 181st
        // counts as ready, and the 192nd completes the 12 settled frames.
        if (moving && cameraWait_ <= kCameraPatience) ready = false;
    }
    readyFrames_ = ready ? readyFrames_ + 1 : 0;
    return readyFrames_ >= kSettleFrames;
}

void Autoplay::BuyUpgrades() {
    if (!options_.buyUpgrades) return;
    for (std::string_view upgrade : kUpgradeOrder)
        while (PerformAction(upgrade))
            if (options_.onAction) options_.onAction(upgrade);
}

void Autoplay::PacedTurn(double now) {
    // Each upgrade is a tap of its own, then the drag after a look at the grid.
    const std::string_view upgrade = options_.buyUpgrades ? AffordableUpgrade() : std::string_view{};
    if (turnAt_ < 0) turnAt_ = now + (upgrade.empty() ? options_.pace.thinkSeconds : options_.pace.tapSeconds);
    if (now < turnAt_) return;
    turnAt_ = -1;
    if (!upgrade.empty()) {
        Act(upgrade);
        return;
    }
    StartDrag();
}

bool Autoplay::StartDrag() {
    Level* level = LiveLevel();
    if (!level) return false;
    const Board board = Observe(*level);
    const std::vector<int> walk = options_.strategy ? options_.strategy(board) : std::vector<int>{};
    if (walk.empty()) {
        if (++emptyBoards_ > kNoDragFrames) Stuck("no drag to make on level " + std::to_string(LevelController::Instance->CurrentLevel()));
        return false;
    }
    emptyBoards_ = 0;
    // Drags that never merge mean the pointer does not reach the grid.
    idleDrags_ = merges_ == mergesAtLastDrag_ && dragsThisLevel_ > 0 ? idleDrags_ + 1 : 0;
    mergesAtLastDrag_ = merges_;
    if (idleDrags_ >= kIdleDrags) {
        Stuck(std::to_string(kIdleDrags) + " drags in a row on level " +
              std::to_string(LevelController::Instance->CurrentLevel()) +
              " merged nothing: the pointer's cast meets no item (the interface covers the grid, or the "
              "player's mergeablesLayer misses the items' layer)");
        return false;
    }
    ++dragsThisLevel_;
    const Pace& pace = options_.pace;
    drag_ = DragPoints(board, walk, pace.cellsPerSecond > 0 ? FramesOf(1 / pace.cellsPerSecond) : 4,
                       pace.pressSeconds > 0 ? FramesOf(pace.pressSeconds) : 3);
    dragAt_ = 0;
    readyFrames_ = 0;
    StepDrag();
    return true;
}

void Autoplay::StepDrag() {
    // Projected anew for every point, because the camera may have moved since the drag was
    // planned.
    const engine::Vec2 p = ScreenPoint(drag_[dragAt_]);
    if (dragAt_ == 0) {
        devices_.InjectMouse(p, true);
    } else if (dragAt_ + 1 == drag_.size()) {
        devices_.InjectMouse(p, false);
    } else {
        engine::InputEvent move;
        move.kind = engine::InputEvent::Kind::MouseMove;
        move.position = p;
        devices_.Inject(move);
    }
    // An empty list is what tells Frame that the drag is over. A planned drag has at least 5
    // points, so the press and the release are separate frames.
    if (++dragAt_ >= drag_.size()) drag_.clear();
}

}  // namespace forgefall
