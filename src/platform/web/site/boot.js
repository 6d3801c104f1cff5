// Starts the game, or says in the page why it cannot: a browser without WebAssembly, storage the
// browser refuses, a game script or WebAssembly file that does not load or compile. Without this,
// a page that cannot start would say "Loading…" for ever.
(function() {
  'use strict';
  // The page's line "Loading…" shows only where this script runs; elsewhere <noscript> speaks.
  document.documentElement.classList.add('drovik-js');
  var failed = false;
  function fail(why) {
    if (failed) return;
    failed = true;
    var line = document.getElementById('drovik-loading');
    line.textContent = why;
    line.setAttribute('role', 'alert');
    document.body.classList.add('drovik-failed');
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('Drovik cannot start: this browser does not run WebAssembly.');
    return;
  }
  try {
    if (window.localStorage.length < 0) throw new Error('no storage');
  } catch (e) {
    fail('Drovik cannot start: the browser refuses this page the storage that keeps the scores (' +
         e.name + ').');
    return;
  }
  window.Module = {
    onAbort: function(what) {
      var why = String(what || 'unknown error').split('\n')[0];
      if (/fetch/.test(why)) why = 'the file did not download.';
      fail('Drovik could not load its game code (@WASM_FILE@): ' + why);
    },
  };
  var script = document.createElement('script');
  script.src = '@JS_FILE@';
  script.onerror = function() { fail('Drovik could not load its script (@JS_FILE@).'); };
  document.body.appendChild(script);
  // Keeps the page's files for a visit without a network (sw.js).
  if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(function() {});
})();
