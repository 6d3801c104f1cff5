// The browser's localStorage for the unit tests under node, which has none: items kept in memory,
// and keys the tests mark refused, which throw as a browser that refuses the page its storage.
if (typeof globalThis.localStorage === 'undefined') {
  globalThis.localStorage = (function() {
    var items = new Map();
    var refused = new Set();
    var check = function(key) {
      if (refused.has(key)) {
        var error = new Error('the storage is refused');
        error.name = 'SecurityError';
        throw error;
      }
    };
    return {
      get length() { return items.size; },
      key: function(i) { return i < items.size ? Array.from(items.keys())[i] : null; },
      getItem: function(key) {
        check(key);
        return items.has(key) ? items.get(key) : null;
      },
      setItem: function(key, value) {
        check(key);
        items.set(key, String(value));
      },
      removeItem: function(key) {
        check(key);
        items.delete(key);
      },
      clear: function() {
        items.clear();
        refused.clear();
      },
      refuse: function(key) { refused.add(key); },
    };
  })();
}
