// The unit tests' own reach into the page's storage, behind the store's back (linked with
// --js-library beside web_library.js): files as the browser keeps them, one character a byte.
mergeInto(LibraryManager.library, {
  drovik_test_storage_clear: function() { localStorage.clear(); },

  drovik_test_storage_put: function(key, bytes, length) {
    var text = '';
    for (var i = 0; i < length; ++i) text += String.fromCharCode(HEAPU8[bytes + i]);
    localStorage.setItem(UTF8ToString(key), text);
  },

  // The item's bytes, malloc'd with a zero after them, and their count in *length; 0 when there
  // is no such item.
  drovik_test_storage_get: function(key, length) {
    var text = localStorage.getItem(UTF8ToString(key));
    if (text === null) return 0;
    var at = _malloc(text.length + 1);
    for (var i = 0; i < text.length; ++i) HEAPU8[at + i] = text.charCodeAt(i);
    HEAPU8[at + text.length] = 0;
    HEAP32[length >> 2] = text.length;
    return at;
  },

  drovik_test_storage_refuse: function(key) { localStorage.refuse(UTF8ToString(key)); },
});
