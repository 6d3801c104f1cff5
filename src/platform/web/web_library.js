// The page's side of the web backend (linked with --js-library): the menu buttons, the canvas,
// pointer lock (or a finger on a touch screen), the <dialog>s, the beep, localStorage and the Web
// Lock that makes a save of one window wait for another's. Browser callbacks only post into the
// game's event queue and wake it; the game itself runs when it is woken, never inside them.

mergeInto(LibraryManager.library, {
  $Drovik: {
    ready: false,
    ended: false,
    waker: null,
    timer: 0,
    frameQueued: false,
    lastPut: -1e9,  // performance.now() of the last canvas update
    frameMs: 16,  // a display frame at 60 Hz: the canvas changes at most once in it
    field: null,
    context: null,
    image: null,
    width: 0,
    height: 0,
    lane: null,  // {left, top, right, bottom} in playfield pixels while a run holds the pointer
    position: {x: 0, y: 0},  // where the held pointer stands, in playfield pixels
    lastClient: null,  // the pointer's last page position while free
    lockPending: false,
    touch: false,  // the last press was a finger's: a run is played by dragging on the playfield
    touchHeld: false,  // a run played by touch holds the pointer as a pointer lock would
    finger: null,  // {id, x, y}: the finger moving the mark, and where it was last
    held: false,  // a run waits for the lock
    cursorHidden: false,
    opener: null,  // the button that opened the box now open, for the focus to go back to
    resultLabel: '',  // the last run's result in words, as the screen shows it
    copyText: '',
    releaseFileLock: null,  // ends the Web Lock a save holds
    font: 'bold 15px Arial, "Liberation Sans", IPAGothic, "Noto Sans CJK JP", sans-serif',
    lineHeight: 17,
    ascent: 14,
    scratch: null,
    audio: null,
    fileKey: null,
    replaysOffered: false,
    board: false,  // served by a ranking server, which takes the runs' replays at ../api/runs
    submittedKey: null,  // the replay last sent to the ranking, which is not sent twice
    fileStateQueued: false,
    ratioQuery: null,
    scale: 1,  // device pixels a side of each playfield pixel

    element: function(id) { return document.getElementById(id); },

    // Resumes the game if it is waiting; anything posted is in its queue already.
    wake: function() {
      var resume = Drovik.waker;
      if (!resume) return;
      Drovik.waker = null;
      clearTimeout(Drovik.timer);
      resume();
    },

    dialogOpen: function() { return document.querySelector('dialog[open]') !== null; },

    // Whole device pixels for each playfield pixel, as many as fit the page, from a whole device
    // pixel on: a canvas whose edge falls between two device pixels shows a blended row. A screen
    // narrower than one device pixel a playfield pixel (a phone's) gets the field at its width,
    // nearest neighbour.
    fit: function() {
      var ratio = window.devicePixelRatio || 1;
      var field = Drovik.field;
      var room = Drovik.element('drovik-room');
      var style = getComputedStyle(room);
      var inner = room.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      var across = inner * ratio / Drovik.width;
      // The page scrolls down rather than show a field too small to play.
      var down = Math.max(window.innerHeight - field.getBoundingClientRect().top - 80,
                          Drovik.height) * ratio / Drovik.height;
      var scale = Math.floor(Math.min(across, down));
      // The width in whole layout units (1/64 of a CSS pixel), so that the field ends inside.
      if (scale < 1) scale = Math.floor(inner * 64) / 64 * ratio / Drovik.width;
      Drovik.scale = scale;
      field.style.width = (Drovik.width * scale / ratio) + 'px';
      field.style.height = (Drovik.height * scale / ratio) + 'px';
      // Moved, not given margins: a margin above would merge with the menu's below it.
      field.style.position = 'relative';
      field.style.left = '0px';
      field.style.top = '0px';
      var box = field.getBoundingClientRect();
      // The page's own pixel position, so that the shift stays right however it is scrolled.
      var spare = function(edge) {
        var device = edge * ratio;
        return (Math.ceil(device - 1e-4) - device) / ratio;
      };
      field.style.left = spare(box.left + window.scrollX) + 'px';
      field.style.top = spare(box.top + window.scrollY) + 'px';
      // A new device pixel ratio (another screen, a zoom) fits it again.
      if (Drovik.ratioQuery) Drovik.ratioQuery.removeEventListener('change', Drovik.fit);
      Drovik.ratioQuery = window.matchMedia('(resolution: ' + ratio + 'dppx)');
      Drovik.ratioQuery.addEventListener('change', Drovik.fit);
    },

    // Playfield pixels for one CSS pixel.
    pixelsPerCss: function() {
      return Drovik.width / Drovik.field.getBoundingClientRect().width;
    },

    // The playfield pixel whose block of device pixels is under a point of the page.
    toField: function(client) {
      var box = Drovik.field.getBoundingClientRect();
      var ratio = window.devicePixelRatio || 1;
      var block = function(offset) { return Math.floor((offset * ratio + 1e-3) / Drovik.scale); };
      return {x: block(client.x - box.left), y: block(client.y - box.top)};
    },

    clamp: function(v, low, high) { return Math.min(Math.max(v, low), Math.max(low, high)); },

    pointerLocked: function() { return document.pointerLockElement === Drovik.field; },
    locked: function() { return Drovik.pointerLocked() || Drovik.touchHeld; },

    // Tells the game whether the pointer is held, once this callback is over.
    reportLock: function() {
      setTimeout(function() {
        _drovik_web_lock(Drovik.locked() ? 1 : 0);
        Drovik.wake();
      }, 0);
    },

    setTouchHeld: function(held) {
      if (Drovik.touchHeld === held) return;
      Drovik.touchHeld = held;
      Drovik.reportLock();
    },

    requestLock: function() {
      if (Drovik.locked() || Drovik.lockPending) return;
      // A touch screen has no pointer to lock: the finger on the playfield moves the mark.
      if (Drovik.touch) {
        Drovik.setTouchHeld(true);
        return;
      }
      Drovik.lockPending = true;
      try {
        var asked = Drovik.field.requestPointerLock();
        if (asked && asked.catch) asked.catch(function() { Drovik.lockPending = false; });
      } catch (e) {
        Drovik.lockPending = false;
      }
    },

    // The context is made within a gesture, as browsers ask, and then kept suspended between
    // beeps: a running one costs the page a thread's work all the time.
    wakeAudio: function() {
      if (Drovik.audio || !window.AudioContext) return;
      Drovik.audio = new AudioContext();
      Drovik.audio.suspend();
    },

    // The playfield's pointer shows while the run waits for a click on it, and whenever the
    // game shows it.
    showCursor: function() {
      Drovik.field.style.cursor = Drovik.cursorHidden && !Drovik.held ? 'none' : '';
    },

    // Moves the held mark by a motion of (dx, dy) CSS pixels, along the lane.
    moveBy: function(dx, dy) {
      var lane = Drovik.lane;
      if (!lane) return;
      var scale = Drovik.pixelsPerCss();
      var p = Drovik.position;
      p.x = Drovik.clamp(p.x + dx * scale, lane.left, lane.right);
      p.y = Drovik.clamp(p.y + dy * scale, lane.top, lane.bottom);
      _drovik_web_pointer(Math.round(p.x), Math.round(p.y));
      Drovik.wake();
    },

    // What the playfield shows, in words, for those who cannot see it.
    describe: function() {
      var label = Drovik.ended ? 'Drovik has ended.' :
                  Drovik.lane ? (Drovik.held ? 'Drovik: the run waits.' : 'Drovik: playing.') :
                  Drovik.resultLabel ? 'Drovik: ' + Drovik.resultLabel :
                  'Drovik: the title. Press Start to play.';
      Drovik.field.setAttribute('aria-label', label);
    },

    shiftOf: function(e) {
      return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
    },

    present: function() {
      Drovik.frameQueued = false;
      var view = _drovik_web_frame() >> 2;
      if (!view) return;
      Drovik.lastPut = performance.now();
      var at = HEAP32[view];
      // The image stands on the game's own memory, which never grows: nothing is copied twice.
      if (!Drovik.image || Drovik.image.data.byteOffset !== at ||
          Drovik.image.data.buffer !== HEAPU8.buffer) {
        var bytes = new Uint8ClampedArray(HEAPU8.buffer, at, Drovik.width * Drovik.height * 4);
        Drovik.image = new ImageData(bytes, Drovik.width, Drovik.height);
      }
      // Its rows lie as the game's scrolling left them: each run of them goes to its own place.
      for (var run = view + 1; run < view + 10; run += 3) {
        var top = HEAP32[run], row = HEAP32[run + 1], rows = HEAP32[run + 2];
        if (rows > 0) {
          Drovik.context.putImageData(Drovik.image, 0, top - row, 0, row, Drovik.width, rows);
        }
      }
    },

    // Chromium keeps a copy of localStorage in each window's process and tells the others of a
    // change some time after it is made, on another channel than the Web Lock's grant: a window
    // that takes the lock right after another's save may still read the table from before it.
    // So each save under the lock also counts itself in an item of its own ('#saves:' and the
    // file's key, outside every folder; it reaches the other windows in order with the file
    // itself) and is kept, with its count, in IndexedDB, which every window reads from the
    // browser's own process. A window whose count lags behind IndexedDB's takes the file from
    // there. A replay is written once under a new name, and nothing merges into it: it is not
    // kept twice.
    counted: function(key) { return !/\.drovik-replay$/.test(key); },
    savedItems: function() {
      if (!Drovik.savedDatabase) {
        Drovik.savedDatabase = new Promise(function(resolve) {
          var request;
          try {
            request = indexedDB.open('drovik-saves', 1);
          } catch (e) {
            return resolve(null);
          }
          request.onupgradeneeded = function() { request.result.createObjectStore('saves'); };
          request.onsuccess = function() { resolve(request.result); };
          request.onerror = request.onblocked = function() { resolve(null); };
        });
      }
      return Drovik.savedDatabase;
    },

    // The last save of the item made under its lock, {count, value}, or null.
    lastSave: function(key) {
      if (typeof indexedDB === 'undefined') return Promise.resolve(null);
      return Drovik.savedItems().then(function(database) {
        return new Promise(function(resolve) {
          if (!database) return resolve(null);
          try {
            var read = database.transaction('saves').objectStore('saves').get(key);
            read.onsuccess = function() { resolve(read.result || null); };
            read.onerror = function() { resolve(null); };
          } catch (e) {
            resolve(null);
          }
        });
      });
    },

    // Resolves once the save is kept, or could not be: a lost copy only costs the wait above.
    keepSave: function(key, save) {
      if (typeof indexedDB === 'undefined') return Promise.resolve();
      return Drovik.savedItems().then(function(database) {
        return new Promise(function(resolve) {
          if (!database) return resolve();
          try {
            var writing = database.transaction('saves', 'readwrite');
            writing.objectStore('saves').put(save, key);
            writing.oncomplete = writing.onerror = writing.onabort = function() { resolve(); };
          } catch (e) {
            resolve();
          }
        });
      });
    },

    saveCount: function(key) {
      try {
        return Number(localStorage.getItem('#saves:' + key)) || 0;
      } catch (e) {
        return 0;
      }
    },

    // Under the item's lock: brings this window's copy of the item up to the last save.
    catchUp: function(key, save) {
      var count = Drovik.saveCount(key);
      try {
        if (save && save.count > count) {
          if (save.value === null) localStorage.removeItem(key);
          else localStorage.setItem(key, save.value);
          localStorage.setItem('#saves:' + key, String(save.count));
          count = save.count;
        }
        Drovik.saving = {key: key, count: count, value: localStorage.getItem(key)};
      } catch (e) {
        Drovik.saving = null;
      }
    },

    // A malloc'd UTF-8 copy, for the backend to free.
    newText: function(text) {
      var size = lengthBytesUTF8(text) + 1;
      var at = _malloc(size);
      stringToUTF8(text, at, size);
      return at;
    },

    // The game separates lines with a carriage return alone.
    lines: function(text) { return text.replace(/\r\n?/g, '\n'); },

    listen: function() {
      var buttons = document.querySelectorAll('#drovik-menu button');
      buttons.forEach(function(button, index) {
        button.addEventListener('click', function() {
          if (!Drovik.ready || Drovik.ended || button.disabled) return;
          Drovik.wakeAudio();
          // Pointer lock is granted only within the click's own gesture.
          if (index === 0) Drovik.requestLock();
          Drovik.opener = button;
          button.blur();
          _drovik_web_menu(index);
          Drovik.wake();
        });
      });
      Drovik.field.addEventListener('click', function() {
        Drovik.wakeAudio();
        if (Drovik.lane && !Drovik.ended) Drovik.requestLock();
      });
      document.addEventListener('pointerlockchange', function() {
        Drovik.lockPending = false;
        _drovik_web_lock(Drovik.locked() ? 1 : 0);
        Drovik.wake();
      });
      // Whether the player plays by finger, from the last press anywhere on the page.
      document.addEventListener('pointerdown', function(e) {
        Drovik.touch = e.pointerType === 'touch';
        // A device that said it had no pointer has one after all.
        Drovik.element('drovik-nopointer').hidden = true;
      }, true);
      // A finger dragged on the playfield moves the mark as a locked mouse does, by its motion;
      // lifting it leaves the run as it is.
      Drovik.field.addEventListener('pointerdown', function(e) {
        if (e.pointerType !== 'touch') return;
        Drovik.finger = {id: e.pointerId, x: e.clientX, y: e.clientY};
        if (Drovik.field.setPointerCapture) Drovik.field.setPointerCapture(e.pointerId);
        if (Drovik.lane && !Drovik.ended) Drovik.requestLock();
      });
      Drovik.field.addEventListener('pointermove', function(e) {
        var finger = Drovik.finger;
        if (!finger || e.pointerId !== finger.id || !Drovik.touchHeld) return;
        var dx = e.clientX - finger.x;
        var dy = e.clientY - finger.y;
        finger.x = e.clientX;
        finger.y = e.clientY;
        Drovik.moveBy(dx, dy);
      });
      var lift = function(e) {
        if (Drovik.finger && e.pointerId === Drovik.finger.id) Drovik.finger = null;
      };
      Drovik.field.addEventListener('pointerup', lift);
      Drovik.field.addEventListener('pointercancel', lift);
      // A page put away loses its hold, as it loses pointer lock: the run waits for a tap.
      document.addEventListener('visibilitychange', function() {
        if (document.hidden) Drovik.setTouchHeld(false);
      });
      // Another window of this page saved the scores: this one shows them too.
      window.addEventListener('storage', function(e) {
        if (e.key === null || e.key === Drovik.fileKey) {
          _drovik_web_file_changed();
          Drovik.wake();
        }
        Drovik.showFileStateSoon();
      });
      // A run is not left without a word.
      window.addEventListener('beforeunload', function(e) {
        if (!Drovik.lane || Drovik.ended) return;
        e.preventDefault();
        e.returnValue = '';
      });
      document.addEventListener('pointerlockerror', function() { Drovik.lockPending = false; });
      document.addEventListener('mousemove', function(e) {
        // The mouse events a browser makes up for a finger move nothing: the finger does.
        if (Drovik.touchHeld) return;
        if (!Drovik.pointerLocked()) {
          Drovik.lastClient = {x: e.clientX, y: e.clientY};
          return;
        }
        // Relative motion, held on the lane: the mark goes on from where it stood.
        Drovik.moveBy(e.movementX, e.movementY);
      });
      document.addEventListener('keydown', function(e) {
        Drovik.wakeAudio();
        // A box open takes its own keys (Escape cancels it, Enter confirms).
        if (!Drovik.ready || Drovik.ended || Drovik.dialogOpen()) return;
        // The game may open a box for this very key press; its default action must not reach it.
        if (e.key === 'Escape') e.preventDefault();
        _drovik_web_key(e.keyCode, Drovik.shiftOf(e));
        Drovik.wake();
      });
      window.addEventListener('resize', Drovik.fit);
      Drovik.element('drovik-again').addEventListener('click', function() {
        window.location.reload();
      });
      Drovik.element('drovik-download').addEventListener('click', function() {
        Drovik.download(Drovik.fileKey);
      });
      Drovik.element('drovik-replay').addEventListener('click', function() {
        var key = Drovik.newestReplay();
        if (key) Drovik.download(key);
      });
      // A ranking server serves the page under /play/, beside its own /api/; anywhere else there
      // is no ranking to send a run to.
      Drovik.board = /\/play\/(index\.html)?$/.test(window.location.pathname);
      Drovik.element('drovik-submit').addEventListener('click', Drovik.submit);
      Drovik.element('drovik-load').addEventListener('change', Drovik.load);
      Drovik.element('drovik-copy').addEventListener('click', function() {
        if (!navigator.clipboard) return;
        navigator.clipboard.writeText(Drovik.copyText).catch(function() {});
      });
    },

    // The bytes of the item `key`, which the page's storage keeps one a character; null when
    // it is not there.
    itemBytes: function(key) {
      var text = null;
      try { text = localStorage.getItem(key); } catch (e) { text = null; }
      if (text === null) return null;
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xFF;
      return bytes;
    },

    // Saves the item `key` as a file named as the item is in its folder.
    download: function(key) {
      var bytes = Drovik.itemBytes(key);
      if (bytes === null) return;
      var url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      var link = document.createElement('a');
      link.href = url;
      link.download = key.slice(key.lastIndexOf('/') + 1);
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function() { URL.revokeObjectURL(url); }, 1000);
    },

    // Sends the last run's replay to the ranking, which proves it itself, and says its answer.
    submit: function() {
      var key = Drovik.newestReplay();
      var bytes = key && Drovik.itemBytes(key);
      if (!bytes) return;
      Drovik.submittedKey = key;
      Drovik.element('drovik-submit').disabled = true;
      var say = function(text) { Drovik.element('drovik-submitted').textContent = text; };
      say('Sending the replay to the ranking…');
      fetch('../api/runs', {method: 'POST', body: bytes, credentials: 'omit',
                            headers: {'Content-Type': 'application/octet-stream'}})
          .then(function(response) {
            return response.text().then(function(body) {
              var answer = {};
              try { answer = JSON.parse(body) || {}; } catch (e) { answer = {}; }
              say(Drovik.submitAnswer(response.status, answer, answer.error,
                                      response.headers.get('Retry-After')));
              if (response.status === 429 || response.status === 503) {
                Drovik.submittedKey = null;  // it may be sent again later
                Drovik.showFileStateSoon();
              }
            });
          }, function() {
            Drovik.submittedKey = null;
            Drovik.showFileStateSoon();
            say('The ranking could not be reached. Try again later.');
          });
    },

    // The ranking's answer in a sentence: what it proved and stored, or why not.
    submitAnswer: function(status, entry, reason, retryAfter) {
      var place = 'rank ' + entry.rank + ', score ' + entry.score;
      if (status === 201) return 'The ranking proved this run and stored it: ' + place + '.';
      if (status === 200) return 'This run is on the ranking already: ' + place + '.';
      if (status === 409 || status === 422) {
        return 'The ranking refused this run: ' + String(reason || 'it gave no reason')
            .replace(/\.$/, '') + '.';
      }
      if (status === 413) return 'The ranking refused this replay: it is too large.';
      if (status === 429 || status === 503) {
        return 'The ranking is busy. Try again' +
               (/^[0-9]+$/.test(retryAfter || '') ? ' in ' + retryAfter + ' s.' : ' later.');
      }
      return 'The ranking could not take this run (error ' + status + ').';
    },

    load: function(e) {
      var input = e.target;
      var file = input.files && input.files[0];
      if (!file || !Drovik.ready || Drovik.ended) return;
      file.arrayBuffer().then(function(buffer) {
        input.value = '';
        var bytes = new Uint8Array(buffer);
        var at = _malloc(Math.max(bytes.length, 1));
        HEAPU8.set(bytes, at);
        _drovik_web_import(at, bytes.length);
        _free(at);
        Drovik.wake();
      });
    },

    storedFile: function() {
      try { return localStorage.getItem(Drovik.fileKey) !== null; } catch (e) { return false; }
    },

    // The key of the newest replay, which the game names; null when none is kept.
    newestReplay: function() {
      var at = _drovik_web_newest_replay();
      if (!at) return null;
      var key = UTF8ToString(at);
      _free(at);
      return key;
    },

    showFileState: function() {
      Drovik.fileStateQueued = false;
      if (Drovik.fileKey) {
        Drovik.element('drovik-download').disabled = Drovik.ended || !Drovik.storedFile();
      }
      if (Drovik.replaysOffered) {
        var newest = Drovik.newestReplay();
        var none = !newest;
        Drovik.element('drovik-replay').disabled = Drovik.ended || none;
        // Why the last run's replay is not there to download, when it could not be kept.
        var why = '';
        var at = none ? _drovik_web_replay_problem() : 0;
        if (at) {
          why = UTF8ToString(at);
          _free(at);
        }
        var line = Drovik.element('drovik-replay-why');
        line.textContent = why ? 'The last run\'s replay could not be kept: ' + why : '';
        line.hidden = !why;
        // After a run, on a ranking's page: its replay, once, to the ranking.
        var submit = Drovik.element('drovik-submit');
        Drovik.element('drovik-board').hidden = !Drovik.board || !Drovik.resultLabel;
        submit.disabled = Drovik.ended || none || newest === Drovik.submittedKey;
      }
    },

    // Shows the files' state once the game yields: the game names the newest replay, and it is not
    // called into while it is the one running.
    showFileStateSoon: function() {
      if (Drovik.fileStateQueued) return;
      Drovik.fileStateQueued = true;
      setTimeout(Drovik.showFileState, 0);
    },

    // Fills a <dialog> and shows it modal; `done` gets its return value once it closes.
    openDialog: function(id, title, text, columns, done) {
      var dialog = Drovik.element(id);
      dialog.querySelector('.drovik-title').textContent = title;
      var body = dialog.querySelector('.drovik-text');
      body.textContent = Drovik.lines(text);
      body.classList.toggle('drovik-columns', !!columns);
      dialog.returnValue = '';
      // The focus goes back where it was, or to the button that opened the box.
      var back = Drovik.opener || document.activeElement;
      Drovik.opener = null;
      dialog.addEventListener('close', function() {
        if (back && back !== document.body && back.isConnected && !back.disabled) back.focus();
        done(dialog.returnValue);
      }, {once: true});
      dialog.showModal();
      return dialog;
    },
  },

  drovik_js_init__deps: ['$Drovik'],
  drovik_js_init: function(width, height) {
    Drovik.width = width;
    Drovik.height = height;
    Drovik.field = Drovik.element('drovik-field');
    Drovik.field.width = width;
    Drovik.field.height = height;
    // A low-latency canvas, where the browser has them, sends each update to the screen on its
    // own; any other canvas shows its latest update at the page's next frame. Either way nothing
    // waits for an animation frame, which would cost the page a whole frame of its own each time.
    Drovik.context = Drovik.field.getContext('2d', {alpha: false, desynchronized: true});
    Drovik.scratch = document.createElement('canvas').getContext('2d', {willReadFrequently: true});
    Drovik.scratch.font = Drovik.font;
    var m = Drovik.scratch.measureText('Mg');
    if (m.fontBoundingBoxAscent !== undefined) {
      Drovik.ascent = Math.ceil(m.fontBoundingBoxAscent);
      Drovik.lineHeight = Math.ceil(m.fontBoundingBoxAscent + m.fontBoundingBoxDescent);
    }
    Drovik.fit();
    Drovik.listen();
    Drovik.describe();
    // Neither a mouse nor a touch screen: nothing here can play the game.
    if (window.matchMedia && window.matchMedia('(any-pointer: none)').matches) {
      Drovik.element('drovik-nopointer').hidden = false;
    }
    Drovik.ready = true;
    document.body.classList.add('drovik-ready');
  },

  drovik_js_sleep__deps: ['$Drovik'],
  drovik_js_sleep: function(timeoutMs) {
    return Asyncify.handleSleep(function(wakeUp) {
      Drovik.waker = wakeUp;
      if (timeoutMs >= 0) Drovik.timer = setTimeout(Drovik.wake, timeoutMs);
    });
  },

  drovik_js_request_frame__deps: ['$Drovik'],
  drovik_js_request_frame: function() {
    if (Drovik.frameQueued) return;
    // Now, unless the last update is less than a frame old: then once that frame is over.
    var wait = Drovik.lastPut + Drovik.frameMs - performance.now();
    if (wait <= 0) {
      Drovik.present();
      return;
    }
    Drovik.frameQueued = true;
    setTimeout(Drovik.present, Math.ceil(wait));
  },

  drovik_js_set_menu__deps: ['$Drovik'],
  drovik_js_set_menu: function(index, enabled) {
    var button = document.querySelectorAll('#drovik-menu button')[index];
    if (button) button.disabled = !enabled;
    // Loading a score file waits for the run to end, as Start does.
    if (index === 0 && Drovik.fileKey) Drovik.element('drovik-load').disabled = !enabled;
  },

  drovik_js_copy_text: function(utf8, size) {
    var text = UTF8ToString(utf8, size);
    if (navigator.clipboard) navigator.clipboard.writeText(text).catch(function() {});
  },

  drovik_js_hold_pointer__deps: ['$Drovik'],
  drovik_js_hold_pointer: function(left, top, right, bottom) {
    Drovik.lane = {left: left, top: top, right: right, bottom: bottom};
    var start = Drovik.lastClient ? Drovik.toField(Drovik.lastClient) : {x: left, y: top};
    var p = {x: Drovik.clamp(start.x, left, right), y: Drovik.clamp(start.y, top, bottom)};
    Drovik.position = p;
    // As a held pointer is moved into the lane at once, the game hears of it there.
    _drovik_web_pointer(Math.round(p.x), Math.round(p.y));
    Drovik.requestLock();
    Drovik.describe();
  },

  drovik_js_free_pointer__deps: ['$Drovik'],
  drovik_js_free_pointer: function() {
    Drovik.lane = null;
    Drovik.finger = null;
    Drovik.setTouchHeld(false);
    if (Drovik.pointerLocked()) document.exitPointerLock();
    Drovik.describe();
  },

  drovik_js_set_cursor_hidden__deps: ['$Drovik'],
  drovik_js_set_cursor_hidden: function(hidden) {
    Drovik.cursorHidden = !!hidden;
    Drovik.showCursor();
  },

  drovik_js_set_held__deps: ['$Drovik'],
  drovik_js_set_held: function(held) {
    Drovik.held = !!held;
    Drovik.element('drovik-held').hidden = !held;
    Drovik.showCursor();
    Drovik.describe();
  },

  drovik_js_draw_text__deps: ['$Drovik'],
  drovik_js_draw_text: function(pixels, width, height, stride, x, y, utf8) {
    var text = UTF8ToString(utf8);
    if (!text) return;
    var c = Drovik.scratch;
    var line = Drovik.lineHeight;
    // Room above and below the line: glyphs of a fallback font may stand taller.
    var w = Math.ceil(c.measureText(text).width) + 4;
    var h = 3 * line;
    if (c.canvas.width < w || c.canvas.height < h) {
      c.canvas.width = Math.max(c.canvas.width, w);
      c.canvas.height = Math.max(c.canvas.height, h);
      c.font = Drovik.font;
    }
    c.clearRect(0, 0, w, h);
    c.fillStyle = '#fff';
    c.textBaseline = 'alphabetic';
    c.fillText(text, 0, line + Drovik.ascent);
    var data = c.getImageData(0, 0, w, h).data;
    var base = pixels >> 2;
    for (var row = 0; row < h; ++row) {
      var ty = y + row - line;
      if (ty < 0 || ty >= height) continue;
      for (var col = 0; col < w; ++col) {
        var tx = x + col;
        if (tx < 0 || tx >= width) continue;
        // Only whole glyph pixels: the hit test sees every pixel that is not black.
        if (data[(row * w + col) * 4 + 3] >= 128) HEAPU32[base + ty * stride + tx] = 0xFFFFFF;
      }
    }
  },

  drovik_js_line_height__deps: ['$Drovik'],
  drovik_js_line_height: function() { return Drovik.lineHeight; },

  drovik_js_local_time__deps: ['$Drovik'],
  drovik_js_local_time: function() {
    var now = new Date();
    var date = now.toLocaleDateString(undefined, {year: 'numeric', month: '2-digit', day: '2-digit'});
    var time = now.toLocaleTimeString(undefined, {hour: '2-digit', minute: '2-digit'});
    return Drovik.newText(date + ' ' + time);
  },

  drovik_js_message_box__deps: ['$Drovik'],
  drovik_js_message_box: function(text, title, columns) {
    return Asyncify.handleSleep(function(wakeUp) {
      var dialog = Drovik.openDialog('drovik-message', UTF8ToString(title), UTF8ToString(text),
                                     columns, function() { setTimeout(wakeUp, 0); });
      dialog.querySelector('button').focus();
    });
  },

  drovik_js_input_box__deps: ['$Drovik'],
  drovik_js_input_box: function(prompt, title) {
    return Asyncify.handleSleep(function(wakeUp) {
      var input = null;
      var dialog = Drovik.openDialog('drovik-input', UTF8ToString(title), UTF8ToString(prompt), 0,
                                     function(answer) {
        var name = answer === 'ok' ? input.value : '';
        setTimeout(function() { wakeUp(Drovik.newText(name)); }, 0);
      });
      input = dialog.querySelector('input');
      input.value = '';
      input.focus();
    });
  },

  drovik_js_beep__deps: ['$Drovik'],
  drovik_js_beep: function() {
    var audio = Drovik.audio;
    if (!audio) return;
    audio.resume().then(function() {
      var tone = audio.createOscillator();
      var gain = audio.createGain();
      tone.frequency.value = 880;
      gain.gain.value = 0.1;
      tone.connect(gain).connect(audio.destination);
      tone.onended = function() { audio.suspend(); };
      tone.start();
      tone.stop(audio.currentTime + 0.12);
    }, function() {});
  },

  drovik_js_ended__deps: ['$Drovik'],
  drovik_js_ended: function(exitCode) {
    Drovik.ended = true;
    Drovik.lane = null;
    document.querySelectorAll('#drovik-menu button').forEach(function(b) { b.disabled = true; });
    Drovik.element('drovik-load').disabled = true;
    Drovik.showFileStateSoon();
    Drovik.element('drovik-held').hidden = true;
    Drovik.element('drovik-ended').hidden = false;
    document.body.dataset.exitCode = String(exitCode);
    Drovik.describe();
    Drovik.element('drovik-again').focus();
  },

  drovik_js_offer_file__deps: ['$Drovik'],
  drovik_js_offer_file: function(key) {
    Drovik.fileKey = UTF8ToString(key);
    Drovik.element('drovik-files').hidden = false;
    Drovik.showFileStateSoon();
  },

  drovik_js_offer_replays__deps: ['$Drovik'],
  drovik_js_offer_replays: function() {
    Drovik.replaysOffered = true;
    Drovik.element('drovik-replay').hidden = false;
    Drovik.showFileStateSoon();
  },

  drovik_js_show_result__deps: ['$Drovik'],
  drovik_js_show_result: function(label, copy) {
    Drovik.resultLabel = UTF8ToString(label);
    Drovik.copyText = UTF8ToString(copy);
    Drovik.element('drovik-result-text').textContent = Drovik.copyText;
    Drovik.element('drovik-result').hidden = false;
    // The ranking's answer was about the run before.
    Drovik.element('drovik-submitted').textContent = '';
    Drovik.showFileStateSoon();
    Drovik.describe();
  },

  // Waits for the Web Lock named after the item, which every window of this page takes around a
  // change of it; 1 once held, 0 where the browser has no Web Locks (one window's changes are
  // still whole: the page has one thread).
  drovik_js_lock_item__deps: ['$Drovik'],
  drovik_js_lock_item: function(key) {
    var locks = typeof navigator === 'undefined' ? null : navigator.locks;
    if (!locks || !locks.request) return 0;
    key = UTF8ToString(key);
    var name = 'drovik:' + key;
    return Asyncify.handleSleep(function(wakeUp) {
      var woken = false;
      var resume = function(held) {
        if (woken) return;
        woken = true;
        wakeUp(held);
      };
      locks.request(name, {mode: 'exclusive'}, function() {
        return new Promise(function(release) {
          Drovik.releaseFileLock = release;
          (Drovik.counted(key) ? Drovik.lastSave(key) : Promise.resolve(null)).then(function(save) {
            Drovik.catchUp(key, save);
            resume(1);
          });
        });
      }).catch(function() { resume(0); });
    });
  },

  drovik_js_unlock_item__deps: ['$Drovik'],
  drovik_js_unlock_item: function() {
    var release = Drovik.releaseFileLock || function() {};
    var locked = Drovik.saving;
    Drovik.releaseFileLock = null;
    Drovik.saving = null;
    var value = null;
    try {
      value = locked ? localStorage.getItem(locked.key) : null;
    } catch (e) {
      locked = null;
    }
    if (!locked || value === locked.value || !Drovik.counted(locked.key)) {
      release();
    } else {
      // The next window to take the lock must find this save, whenever it hears of it.
      var save = {count: locked.count + 1, value: value};
      try {
        localStorage.setItem('#saves:' + locked.key, String(save.count));
      } catch (e) {
      }
      Drovik.keepSave(locked.key, save).then(release);
    }
    Drovik.showFileStateSoon();
  },

  drovik_js_storage_read__deps: ['$Drovik'],
  drovik_js_storage_read: function(key, data, length) {
    var text;
    try {
      text = localStorage.getItem(UTF8ToString(key));
    } catch (e) {
      var why = 'the browser refuses this page its storage: ' + e.name;
      HEAP32[data >> 2] = Drovik.newText(why);
      HEAP32[length >> 2] = lengthBytesUTF8(why);
      return 2;
    }
    if (text === null) return 1;
    var at = _malloc(text.length + 1);
    for (var i = 0; i < text.length; ++i) {
      var code = text.charCodeAt(i);
      // Not a byte: no score file holds it, and the file reads as damaged.
      HEAPU8[at + i] = code < 256 ? code : 0x3F;
    }
    HEAP32[data >> 2] = at;
    HEAP32[length >> 2] = text.length;
    return 0;
  },

  drovik_js_storage_write__deps: ['$Drovik'],
  drovik_js_storage_write: function(key, bytes, length) {
    var parts = [];
    for (var i = 0; i < length; i += 8192) {
      var chunk = HEAPU8.subarray(bytes + i, bytes + Math.min(i + 8192, length));
      parts.push(String.fromCharCode.apply(null, chunk));
    }
    try {
      localStorage.setItem(UTF8ToString(key), parts.join(''));
    } catch (e) {
      // A file that could not be kept may be the replay the page offers.
      Drovik.showFileStateSoon();
      return Drovik.newText('the browser\'s storage is full or refused the file (' + e.name + ')');
    }
    Drovik.showFileStateSoon();
    return 0;
  },

  drovik_js_storage_keys__deps: ['$Drovik'],
  drovik_js_storage_keys: function(data) {
    var keys = [];
    try {
      for (var i = 0; i < localStorage.length; ++i) keys.push(localStorage.key(i));
    } catch (e) {
      HEAP32[data >> 2] = 0;
      return 0;
    }
    var size = 0;
    keys.forEach(function(key) { size += lengthBytesUTF8(key) + 1; });
    var at = _malloc(Math.max(size, 1));
    var next = at;
    keys.forEach(function(key) {
      stringToUTF8(key, next, size - (next - at));
      next += lengthBytesUTF8(key) + 1;
    });
    HEAP32[data >> 2] = at;
    return size;
  },

  drovik_js_storage_remove__deps: ['$Drovik'],
  drovik_js_storage_remove: function(key) {
    var name = UTF8ToString(key);
    try {
      if (localStorage.getItem(name) === null) return 0;
      localStorage.removeItem(name);
    } catch (e) {
      return 0;
    }
    Drovik.showFileStateSoon();
    return 1;
  },
});
