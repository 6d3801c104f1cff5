// Keeps the page's files, so that the game starts without a network after one visit. The cache is
// named by the build: a new build's worker fills its own cache and drops the old one, and the page
// itself comes from the network whenever there is one, so a new build shows on the next visit.
'use strict';
var CACHE = 'drovik-@BUILD_HASH@';
var FILES = [@FILES@];

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(CACHE).then(function(cache) {
    return cache.addAll(FILES);
  }).then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.indexOf('drovik-') === 0 && name !== CACHE;
    }).map(function(name) { return caches.delete(name); }));
  }).then(function() { return self.clients.claim(); }));
});

self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // The page: the network's when it answers (and kept for later), else the one kept.
    event.respondWith(fetch(request).then(function(response) {
      if (response.ok) {
        var copy = response.clone();
        caches.open(CACHE).then(function(cache) { cache.put('./', copy); });
      }
      return response;
    }).catch(function() {
      return caches.open(CACHE).then(function(cache) { return cache.match('./'); });
    }));
    return;
  }
  // The other files never change under their names: the kept copy is the file.
  event.respondWith(caches.open(CACHE).then(function(cache) {
    return cache.match(request).then(function(kept) { return kept || fetch(request); });
  }));
});
