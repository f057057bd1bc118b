// The persistent folder of the web build: IndexedDB through emscripten's
// IDBFS, mounted and loaded before main starts (the game reads its save at
// start-up), and stored back after each commit. One store runs at a time; a
// commit during one queues exactly one more, so no write is ever left out.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var folder = '/persistent';
  FS.mkdir(folder);
  FS.mount(IDBFS, {}, folder);
  addRunDependency('forgefall-storage');
  FS.syncfs(true, function (err) {
    if (err) console.warn('saves: could not load the stored files:', err);
    removeRunDependency('forgefall-storage');
  });
  var busy = false, again = false;
  Module['forgefallStoring'] = function () { return busy || again; };
  Module['forgefallStore'] = function store() {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.error('saves: could not store the files:', err);
      if (again) { again = false; store(); }
    });
  };
});
