// The loader: files to JSON, JSON to objects, then references, then commit.
//
// [SECTION] Files
// [SECTION] Session state
// [SECTION] Objects
// [SECTION] References
// [SECTION] Load
//
// A template included by name ({"template": "Axe"} in a children list) that is
// part of the same load is built again from its JSON in place, so the copy
// exists as soon as the objects do and references into or out of it resolve
// with everything else; inside the copy, the template's own root name means
// the copy. A template loaded earlier is copied with Scene::Instantiate.
#include "engine/data/Loader.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

namespace engine {

// [SECTION] Files

namespace {

// Turns a list of JSON texts or files into live scene objects, committed together at the end. A
// Session parses the sources, registers template names, builds objects under a temporary parent
// and then moves them to their final places. While building, readers append references to a shared
// list tagged with a scope index, and Resolve later uses that scope to decide what the first name
// of a path means. The JSON trees have to outlive the build, since template entries point into
// them. The free functions at the end wrap one DataLoader for the usual folder layouts.
std::string DisplayName(const std::filesystem::path& p) {
    return p.lexically_normal().generic_string();
}

// nlohmann keeps the last of two equal keys; an author's typo then silently
// loses a value, so a repeated key is refused at its pointer.
class DuplicateKeyCheck {
public:
    explicit DuplicateKeyCheck(const std::string& file) : file_(file) {}

    // Called by the parser for each event; returning true keeps the value. The stack mirrors the
    // open objects and arrays. For {"a": [5, {"b": 1, "b": 2}]}, the 5 raises the array's index to
    // 1, and the second "b" is reported at /a/1/b.
    bool operator()(int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                stack_.push_back({true});
                break;
            case Json::parse_event_t::array_start:
                stack_.push_back({false});
                break;
            case Json::parse_event_t::key: {
                Frame& top = stack_.back();
                top.key = parsed.get<std::string>();
                if (std::find(top.keys.begin(), top.keys.end(), top.key) != top.keys.end())
                    throw DataError(file_ + ": " + Pointer() + ": the key \"" + top.key +
                                    "\" appears twice");
                top.keys.push_back(top.key);
                break;
            }
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                stack_.pop_back();
                // Runs after the pop, so the finished container counts as one element of the array
                // around it.
                Completed();
                break;
            case Json::parse_event_t::value:
                Completed();
                break;
        }
        return true;
    }

private:
    // One open container. An object uses keys and key; an array uses index, the position of the
    // element being read.
    struct Frame {
        bool object;
        std::vector<std::string> keys{};
        std::string key{};
        std::size_t index = 0;
    };
    void Completed() {
        // The stack is empty when the finished value was the document's root, which has no
        // enclosing container to advance.
        if (!stack_.empty() && !stack_.back().object) ++stack_.back().index;
    }
    std::string Pointer() const {
        Json::json_pointer out;
        for (auto& f : stack_) out.push_back(f.object ? f.key : std::to_string(f.index));
        return out.to_string();
    }
    // A reference, so the caller's string must outlive the parse. Parse holds it for the whole
    // call.
    const std::string& file_;
    std::vector<Frame> stack_;
};

Json Parse(const std::string& file, const std::string& text) {
    try {
        return Json::parse(text, DuplicateKeyCheck(file));
    } catch (const Json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 3, column 7: syntax error ..."
        std::string what = e.what();
        std::size_t at = what.find("line ");
        if (at == std::string::npos) {
            at = what.find("] ");
            at = at == std::string::npos ? 0 : at + 2;
        }
        throw DataError(file + ": " + what.substr(at));
    }
}

std::string ReadFile(const std::filesystem::path& path, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    // On some platforms a directory opens as a stream without an error, hence the separate test.
    if (!in || std::filesystem::is_directory(path))
        throw DataError(name + ": cannot open the file");
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) throw DataError(name + ": cannot read the file");
    // An empty file gives an empty string here and is refused later by the parser as invalid JSON.
    return s.str();
}

// "template" is absent because BuildObject branches to BuildCopy before it checks against this
// list.
const std::vector<std::string_view> kObjectKeys = {
    "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"};
// No "components" or "children": a copy can change the fields of its root object, not add to the
// template's contents.
const std::vector<std::string_view> kInstanceKeys = {"template", "name",     "tag",      "layer",
                                                     "active",   "position", "rotation", "scale"};

}  // namespace

// [SECTION] Session state

struct DataLoader::Session {
    struct Source {
        std::string name;
        bool scene = false;
        std::string text;
        std::filesystem::path path;  // read at Load when fromFile
        bool fromFile = false;
        // Template::node points into this tree, so it must stay unmodified from CollectTemplates
        // until Build is done.
        Json root;
    };
    struct Template {
        std::string name;
        std::size_t source = 0;
        const Json* node = nullptr;
        // Where the template stands in its own file. Readers start from it, so a fault inside a
        // copy is reported at the template's text and not at the place that includes it.
        Json::json_pointer path;
        // The original under the staging object, null until Build reaches this template. Copies
        // are made from node and don't need it.
        GameObject* built = nullptr;
    };
    // The names the first segment of an object path can mean: the roots of
    // one file, and for a copy of a template, that template's name meaning the copy.
    struct Scope {
        std::size_t source = 0;
        // Empty in the scope of a file, where root stays null too.
        std::string rootName;
        GameObject* root = nullptr;
    };

    Scene& scene;
    const ComponentRegistry& registry;
    std::vector<Source> sources;
    std::vector<std::vector<std::pair<std::string, GameObject*>>> roots;  // per source
    // PendingRef stores an index into this. It is a deque because BuildCopy holds a reference to
    // its scope while nested copies push more; push_back on a deque leaves references to elements
    // valid, on a vector it may not.
    std::deque<Scope> scopes;
    std::vector<Template> templates;
    // std::less<> lets Resolve look up a string_view without making a std::string.
    std::map<std::string, std::size_t, std::less<>> templateByName;
    // Filled by the readers during Build and resolved after it, when forward targets exist as
    // well.
    std::vector<detail::PendingRef> refs;
    std::vector<std::string> building;  // templates being built, outermost first
    std::vector<GameObject*> sceneRoots;
    static constexpr int kMaxDepth = 200;
    int depth = 0;

    Session(Scene& s, const ComponentRegistry& r) : scene(s), registry(r) {}

    // Drops the state of one load, much of which points into the JSON trees or at staged objects.
    // The entries in sources stay, with their trees emptied.
    void Reset() {
        for (auto& s : sources) s.root = Json();
        roots.clear();
        scopes.clear();
        templates.clear();
        templateByName.clear();
        refs.clear();
        building.clear();
        sceneRoots.clear();
        depth = 0;
    }

    // [SECTION] Objects

    static void ReadName(JsonReader& r, const Json& j, std::string& name) {
        if (!j.is_string() || j.get_ref<const std::string&>().empty() ||
            j.get_ref<const std::string&>().find('/') != std::string::npos)
            r.Expected("a name (not empty, without \"/\")", j);
        name = j.get<std::string>();
    }

    // Calls apply when the key is present. A missing key keeps the current value: the default on a
    // new object, the template's value on a copy. A key holding null counts as present and is
    // passed on.
    template <class F>
    static void Optional(JsonReader& r, const Json& j, const char* key, F&& apply) {
        auto it = j.find(key);
        if (it == j.end()) return;
        JsonReader::At at(r, std::string_view(key));
        apply(*it);
    }

    // The keys an object and a template copy share.
    static void ApplyObjectFields(JsonReader& r, const Json& j, GameObject& go) {
        Optional(r, j, "name", [&](const Json& v) { ReadName(r, v, go.name); });
        Optional(r, j, "tag", [&](const Json& v) { detail::ReadString(r, v, go.tag); });
        Optional(r, j, "layer", [&](const Json& v) {
            int layer = 0;
            detail::ReadInteger(r, v, layer);
            // Checked on a local, so the object's layer is assigned after the value has passed; 31
            // is accepted, 32 refused.
            if (layer < 0 || layer > 31) r.Expected("a layer from 0 to 31", v);
            go.layer = layer;
        });
        Optional(r, j, "active", [&](const Json& v) {
            bool active = true;
            detail::ReadBool(r, v, active);
            go.SetActive(active);
        });
        Transform& t = go.transform();
        Optional(r, j, "position", [&](const Json& v) {
            Vec3 p{0};
            detail::Read(r, v, p);
            t.SetLocalPosition(p);
        });
        Optional(r, j, "rotation", [&](const Json& v) {
            Quat q{1, 0, 0, 0};
            detail::ReadEuler(r, v, q);
            t.SetLocalRotation(q);
        });
        Optional(r, j, "scale", [&](const Json& v) {
            Vec3 s{1};
            detail::Read(r, v, s);
            t.SetLocalScale(s);
        });
    }

    void ReadComponent(JsonReader& r, const Json& j, GameObject& go) {
        if (!j.is_object()) r.Expected("a component {\"type\": name, fields...}", j);
        auto typeIt = j.find("type");
        if (typeIt == j.end()) r.Fail("missing the component's \"type\"");
        const ComponentType* type = nullptr;
        {
            JsonReader::At at(r, std::string_view("type"));
            if (!typeIt->is_string()) r.Expected("a component type name", *typeIt);
            type = registry.Find(typeIt->get_ref<const std::string&>());
            if (!type) r.Fail("unknown component type \"" + typeIt->get<std::string>() + "\"");
        }
        // Owned here until it is attached: if reading a field throws, the component is freed and
        // the object never holds a half-read one.
        std::unique_ptr<Component> c = type->create();
        Optional(r, j, "enabled", [&](const Json& v) {
            bool enabled = true;
            detail::ReadBool(r, v, enabled);
            c->SetEnabled(enabled);
        });
        // Receives the component's whole JSON object, with "type" and "enabled" still in it.
        type->read(r, j, *c);
        go.AttachComponent(std::move(c));
    }

    // Builds one object, then its components, then its children by recursion, so a parent exists
    // before its children. Calls BuildCopy for a template inclusion, which calls back here with
    // the template's JSON.
    GameObject& BuildObject(JsonReader& r, const Json& j, Transform* parent) {
        if (!j.is_object()) r.Expected("an object", j);
        // A corrupt file must not exhaust the stack; no authored tree comes close.
        if (depth >= kMaxDepth)
            r.Fail("objects nested more than " + std::to_string(kMaxDepth) + " deep");
        ++depth;
        // Restores depth on each way out, including the early return for copies and an exception.
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depth};
        // Must come before the key check, which would refuse "template".
        if (j.contains("template")) return BuildCopy(r, j, parent);
        r.CheckKeys(j, kObjectKeys, {}, "");
        // The name "GameObject" stays when the JSON gives none.
        GameObject& go = scene.CreateGameObject("GameObject", parent);
        ApplyObjectFields(r, j, go);
        Optional(r, j, "components", [&](const Json& list) {
            if (!list.is_array()) r.Expected("an array of components", list);
            for (std::size_t i = 0; i < list.size(); ++i) {
                JsonReader::At at(r, i);
                ReadComponent(r, list[i], go);
            }
        });
        Optional(r, j, "children", [&](const Json& list) {
            if (!list.is_array()) r.Expected("an array of objects", list);
            for (std::size_t i = 0; i < list.size(); ++i) {
                JsonReader::At at(r, i);
                BuildObject(r, list[i], &go.transform());
            }
        });
        return go;
    }

    // {"template": name, name/tag/layer/active/position/rotation/scale...}
    GameObject& BuildCopy(JsonReader& r, const Json& j, Transform* parent) {
        r.CheckKeys(j, kInstanceKeys, {}, "a template copy");
        GameObject* go = nullptr;
        {
            JsonReader::At at(r, std::string_view("template"));
            const Json& v = j["template"];
            if (!v.is_string() || v.get_ref<const std::string&>().empty() ||
                v.get_ref<const std::string&>().find('/') != std::string::npos)
                r.Expected("a template name", v);
            const std::string& name = v.get_ref<const std::string&>();
            if (auto it = templateByName.find(name); it != templateByName.end()) {
                // Building a template from its JSON while it is already under construction would
                // recurse without end. With A including B and B including A, building holds A, B
                // when A comes up again, and the message reads "A -> B -> A".
                if (std::find(building.begin(), building.end(), name) != building.end()) {
                    std::string cycle;
                    auto from = std::find(building.begin(), building.end(), name);
                    for (auto b = from; b != building.end(); ++b) cycle += *b + " -> ";
                    r.Fail("templates include each other: " + cycle + name);
                }
                const Template& t = templates[it->second];
                // Names inside the copy are looked up in the template's own file, not in the file
                // that includes it. The root is filled in once built, which is early enough
                // because references are resolved after Build.
                scopes.push_back({t.source, t.name, nullptr});
                Scope& scope = scopes.back();
                JsonReader inner(sources[t.source].name, &refs,
                                 static_cast<int>(scopes.size() - 1));
                inner.SetPath(t.path);
                building.push_back(name);
                // Reads the JSON instead of cloning t.built, so a template can include one that is
                // listed later and not built yet.
                go = &BuildObject(inner, *t.node, parent);
                building.pop_back();
                scope.root = go;
            } else if (GameObject* loaded = scene.FindTemplate(name)) {
                go = &scene.Instantiate(*loaded, parent);
            } else {
                r.Fail("no template \"" + name + "\"");
            }
        }
        // Runs last so the including entry's values win over the template's, and uses r so faults
        // point at that entry. A new name here leaves scope.rootName alone: references inside the
        // copy still reach it by the template's name.
        ApplyObjectFields(r, j, *go);
        return *go;
    }

    // [SECTION] References

    [[noreturn]] static void Fail(const detail::PendingRef& ref, const std::string& reason) {
        throw DataError(ref.file + ": " + ref.pointer.to_string() + ": " + reason);
    }

    // The copy's own root comes first, so in a copy of "Axe" the path "Axe/Blade" finds the copy's
    // blade rather than the original's. Other names go to the file's roots, where the first of
    // several equal names wins.
    GameObject* FindRoot(const Scope& scope, std::string_view name) const {
        if (scope.root && scope.rootName == name) return scope.root;
        for (auto& [n, go] : roots[scope.source])
            if (n == name) return go;
        return nullptr;
    }

    // Splits the target at its first slash: "Axe/Blade/Edge" gives the root "Axe" and the rest
    // "Blade/Edge", while plain "Axe" means the root itself.
    void Resolve(const detail::PendingRef& ref) {
        std::string_view target = ref.target;
        std::size_t slash = target.find('/');
        std::string_view first = target.substr(0, slash);
        std::string_view rest =
            slash == std::string_view::npos ? std::string_view{} : target.substr(slash + 1);
        GameObject* root = nullptr;
        if (ref.isTemplate) {
            if (auto it = templateByName.find(first); it != templateByName.end())
                root = templates[it->second].built;
            else if (!first.empty())
                root = scene.FindTemplate(first);
            if (!root) Fail(ref, "no template \"" + std::string(first) + "\"");
        } else {
            root = FindRoot(scopes[static_cast<std::size_t>(ref.scope)], first);
            if (!root) Fail(ref, "no object \"" + ref.target + "\" in this file");
        }
        GameObject* go = root;
        if (slash != std::string_view::npos) {
            // A trailing slash, as in "Axe/", leaves an empty rest and is refused instead of being
            // read as the root.
            Transform* t = rest.empty() ? nullptr : root->transform().Find(rest);
            if (!t) {
                if (ref.isTemplate)
                    Fail(ref, "template \"" + std::string(first) + "\" has no object \"" +
                                  std::string(rest) + "\"");
                Fail(ref, "no object \"" + ref.target + "\" in this file");
            }
            go = &t->gameObject();
        }
        // assign returns false when the object found lacks the component type the field wants.
        if (!ref.assign(*go))
            Fail(ref, "object \"" + ref.target + "\" has no " + ref.wants + " component");
    }

    // [SECTION] Load

    void Parse() {
        for (auto& s : sources) {
            if (s.fromFile) s.text = ReadFile(s.path, s.name);
            // Qualified because this member function hides the free Parse of the same name.
            s.root = engine::Parse(s.name, s.text);
            // The tree replaces the text, so the memory is given back before objects are built.
            s.text.clear();
            s.text.shrink_to_fit();
        }
    }

    // Registers the names of all templates before any is built, so inclusion doesn't depend on the
    // order of files. It reads the scene to detect name clashes but doesn't change it.
    void CollectTemplates() {
        roots.assign(sources.size(), {});
        for (std::size_t si = 0; si < sources.size(); ++si) {
            Source& s = sources[si];
            JsonReader r(s.name, &refs, 0);
            const char* shape = s.scene ? "an object {\"objects\": [...], \"templates\": [...]}"
                                        : "an object {\"templates\": [...]}";
            if (!s.root.is_object()) r.Expected(shape, s.root);
            if (s.scene)
                r.CheckKeys(s.root, {"objects", "templates"}, {}, "");
            else
                r.CheckKeys(s.root, {"templates"}, {}, "");
            auto list = s.root.find("templates");
            if (list == s.root.end()) {
                // A template file must have the list; a scene file may leave it out.
                if (!s.scene) r.Fail("missing required field \"templates\"");
                continue;
            }
            JsonReader::At at(r, std::string_view("templates"));
            if (!list->is_array()) r.Expected("an array of templates", *list);
            for (std::size_t i = 0; i < list->size(); ++i) {
                JsonReader::At atIndex(r, i);
                const Json& node = (*list)[i];
                if (!node.is_object()) r.Expected("a template object", node);
                auto nameIt = node.find("name");
                if (nameIt == node.end()) r.Fail("missing required field \"name\" of a template");
                // Taken before "name" is added to the reader's path, so it points at the template
                // object itself.
                Json::json_pointer path = r.Path();
                JsonReader::At atName(r, std::string_view("name"));
                std::string name;
                ReadName(r, *nameIt, name);
                if (auto it = templateByName.find(name); it != templateByName.end())
                    r.Fail("template \"" + name + "\" is already defined in " +
                           sources[templates[it->second].source].name);
                if (scene.FindTemplate(name)) r.Fail("template \"" + name + "\" is already loaded");
                // The index is the entry's future position, so this line must come before the
                // push_back.
                templateByName.emplace(name, templates.size());
                templates.push_back({name, si, &node, std::move(path), nullptr});
            }
        }
    }

    // Creates the scopes of the files first, then the templates, then the scene's objects. With
    // two files, the files get scopes 0 and 1 and the first copy gets 2.
    void Build(GameObject& staging) {
        // One scope per file: its roots by name.
        std::vector<int> fileScope(sources.size());
        for (std::size_t si = 0; si < sources.size(); ++si) {
            scopes.push_back({si, "", nullptr});
            fileScope[si] = static_cast<int>(scopes.size() - 1);
        }
        for (Template& t : templates) {
            JsonReader r(sources[t.source].name, &refs, fileScope[t.source]);
            r.SetPath(t.path);
            // The template's own name goes on the list too, so one that includes itself is caught.
            building.push_back(t.name);
            t.built = &BuildObject(r, *t.node, &staging.transform());
            building.pop_back();
            // Templates enter the list before scene objects, so in a scene file a template wins
            // over an object of the same name.
            roots[t.source].emplace_back(t.name, t.built);
        }
        for (std::size_t si = 0; si < sources.size(); ++si) {
            Source& s = sources[si];
            auto list = s.root.find("objects");
            if (!s.scene || list == s.root.end()) continue;
            JsonReader r(s.name, &refs, fileScope[si]);
            JsonReader::At at(r, std::string_view("objects"));
            if (!list->is_array()) r.Expected("an array of objects", *list);
            for (std::size_t i = 0; i < list->size(); ++i) {
                JsonReader::At atIndex(r, i);
                GameObject& go = BuildObject(r, (*list)[i], &staging.transform());
                // Uses the name after building, so {"template": "Axe", "name": "MyAxe"} is found
                // as "MyAxe", and without "name" under the template's own name.
                roots[si].emplace_back(go.name, &go);
                sceneRoots.push_back(&go);
            }
        }
    }

    void Load() {
        // Parsing and collecting come before the staging object is created, so a fault in either
        // adds no object to the scene.
        Parse();
        CollectTemplates();
        // Lives until Load returns, so it spans the build, the references and the final moves.
        AwakeBatch batch(scene);
        // A name read from data can't contain "/", so this one can't clash with a loaded object.
        GameObject& staging = scene.CreateGameObject("/loading", &scene.Templates().transform());
        try {
            Build(staging);
            for (auto& ref : refs) Resolve(ref);
        } catch (...) {
            // Everything built so far hangs below staging, so destroying it removes the partial
            // load.
            scene.Destroy(staging);
            Reset();
            throw;
        }
        // Templates and scene objects must leave staging before it is destroyed below, or they
        // would go with it.
        for (Template& t : templates)
            t.built->transform().SetParent(&scene.Templates().transform(), false);
        for (GameObject* go : sceneRoots) go->transform().SetParent(nullptr, false);
        scene.Destroy(staging);
        Reset();
    }
};

DataLoader::DataLoader(Scene& scene, const ComponentRegistry& registry)
    : session_(std::make_unique<Session>(scene, registry)) {}
// Defined here because unique_ptr needs the complete Session to delete it, and the header only
// declares that type.
DataLoader::~DataLoader() = default;

void DataLoader::AddTemplates(std::string name, std::string text) {
    session_->sources.push_back({std::move(name), false, std::move(text), {}, false, {}});
}
void DataLoader::AddScene(std::string name, std::string text) {
    session_->sources.push_back({std::move(name), true, std::move(text), {}, false, {}});
}
// Stores the path alone; the file is opened in Load, so a missing file is reported there.
void DataLoader::AddTemplateFile(const std::filesystem::path& file) {
    session_->sources.push_back({DisplayName(file), false, {}, file, true, {}});
}
void DataLoader::AddSceneFile(const std::filesystem::path& file) {
    session_->sources.push_back({DisplayName(file), true, {}, file, true, {}});
}

void DataLoader::AddTemplateFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        throw DataError(DisplayName(dir) + ": no such folder");
    // The paths are gathered before any is added, so a failure while listing leaves the sources
    // unchanged.
    std::vector<std::filesystem::path> files;
    try {
        // The extension is compared exactly: "axe.JSON" is skipped.
        for (auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    } catch (const std::filesystem::filesystem_error& e) {
        throw DataError(DisplayName(dir) + ": cannot list the folder: " + e.code().message());
    }
    // Directory iteration has no specified order, and source order decides the order templates are
    // built in. Comparing with forward slashes gives the same result on each platform; "axe.json"
    // comes before "axe/blade.json" because "." sorts before "/".
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.generic_string() < b.generic_string(); });
    for (auto& f : files) AddTemplateFile(f);
}

void DataLoader::Load() {
    session_->Load();
    // A finished load drops its sources, so files added afterwards form a new load that doesn't
    // build these again.
    session_->sources.clear();
}

void LoadTemplates(const std::filesystem::path& dir, Scene& scene,
                   const ComponentRegistry& registry) {
    DataLoader loader(scene, registry);
    loader.AddTemplateFolder(dir);
    loader.Load();
}

void LoadScene(const std::filesystem::path& dataDir, Scene& scene,
               const ComponentRegistry& registry) {
    DataLoader loader(scene, registry);
    std::error_code ec;
    // The templates folder may be absent, and an error while checking counts as absent. The scene
    // file is required: Load throws if it can't be opened.
    if (std::filesystem::is_directory(dataDir / "templates", ec))
        loader.AddTemplateFolder(dataDir / "templates");
    loader.AddSceneFile(dataDir / "scene.json");
    loader.Load();
}

}  // namespace engine
