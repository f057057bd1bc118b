// SDL's audio calls autoResumeAudioContext and dynCall from its inline
// JavaScript, which cannot name what it needs; this library entry does, and
// the link includes it (DEFAULT_LIBRARY_FUNCS_TO_INCLUDE in
// cmake/WebDependencies.cmake).
mergeInto(LibraryManager.library, {
  forgefall_sdl_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  forgefall_sdl_deps: function () {},
});
