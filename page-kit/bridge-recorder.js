// A stand-in for the classroom host's cloud disk bridge, for trying a cloud
// disk page in an ordinary browser. Include it before the page's own script:
//
//   <script src="bridge-recorder.js"></script>
//
// Without a host it provides window.webBridgeReady and
// window.myCloudDiskWindow with the bridge's methods and signals, converts
// each call's arguments the way the host's web channel does for the declared
// parameter types, and records the call in window.bridgeRecorder.calls as
// { method, args }. Calls the host's channel would drop (wrong number of
// arguments, a value that does not convert) go to bridgeRecorder.dropped
// instead. Inside the host it does nothing.
//
// It stands in for a Qt 5 host by default. For a Qt 6 host set
// window.bridgeRecorderQt = 6 before it: Qt 6's channel passes a value that
// does not convert as the type's default ('', 0, false) instead of dropping
// the call; a call with a wrong number of arguments is dropped by both.
//
// It checks nothing of what the plugin checks (slide sizes, resolutions,
// application sizes, master classrooms): docs/page-api.md says what those are.
(function () {
  'use strict';

  // The host publishes its objects before any script of the page runs.
  var hostWindow = /** @type {any} */ (window);
  if (hostWindow.webBridgeReady ||
      (typeof hostWindow.qt !== 'undefined' && hostWindow.qt && hostWindow.qt.webChannelTransport)) {
    return;
  }

  var TEXT = 'QString';
  var INT = 'int';
  var BOOL = 'bool';

  // The bridge's slots, with their parameter types; lessonInfo answers a text.
  var SLOTS = [
    ['getPptId', [TEXT, TEXT, TEXT, TEXT, TEXT]],
    ['getH5PptId', [TEXT, TEXT, INT, INT, INT, BOOL, TEXT]],
    ['getVideoFile', [TEXT, TEXT, TEXT, TEXT, TEXT]],
    ['getAudioFile', [TEXT, TEXT, TEXT, TEXT, TEXT]],
    ['getPdfFile', [TEXT, TEXT, TEXT]],
    ['getTextFile', [TEXT, TEXT, TEXT]],
    ['getThirdPartyFile', [TEXT, TEXT, TEXT, TEXT, TEXT]],
    ['openEdurl', [TEXT, TEXT, TEXT]],
    ['getUrl', [TEXT, TEXT]],
    ['openImgViewer', [TEXT]],
    ['getEdbUrl', [TEXT, TEXT]],
    ['getEdbInfo', [TEXT]],
    ['getEdtUrl', [TEXT]],
    ['getSaveInfo', [TEXT, TEXT]],
    ['selectEdbSavePath', []],
    ['openBrowser', [TEXT]],
    ['folderListIsEmpty', []],
    ['lessonInfo', []]
  ];
  var SIGNALS = ['alertSystem', 'widgetUpdate'];

  var DROP = {};
  var INT64_LIMIT = 9223372036854775808; // 2^63

  // Qt writes a floating-point number with the fewest digits that read back
  // the same, in %g style: "0.5", "1e+21", "1e-07".
  function doubleText(value) {
    var parts = value.toExponential().split('e');
    var digits = parts[0].replace('-', '').replace('.', '');
    var exponent = Number(parts[1]);
    var sign = value < 0 ? '-' : '';
    if (exponent < -4 || exponent >= digits.length) {
      var mantissa = digits.length > 1 ? digits[0] + '.' + digits.slice(1) : digits;
      var magnitude = String(Math.abs(exponent));
      if (magnitude.length < 2) magnitude = '0' + magnitude;
      return sign + mantissa + 'e' + (exponent < 0 ? '-' : '+') + magnitude;
    }
    if (exponent < 0) return sign + '0.' + new Array(-exponent).join('0') + digits;
    if (digits.length <= exponent + 1) return sign + digits;
    return sign + digits.slice(0, exponent + 1) + '.' + digits.slice(exponent + 1);
  }

  // A whole number that JSON writes without exponent and that fits 64 bits
  // arrives as an integer; any other number as a double.
  function isInt64(value) {
    return Number.isInteger(value) && value >= -INT64_LIMIT && value < INT64_LIMIT;
  }

  // Qt 5 rounds a double half up to a 64-bit integer, Qt 6 half away from
  // zero (-2.5 gives -2 and -3); out of range gives the smallest 64-bit
  // integer.
  function roundToInt64(value) {
    var rounded = QT_MAJOR === 6 ? Math.sign(value) * Math.floor(Math.abs(value) + 0.5)
                                 : Math.floor(value + 0.5);
    if (!(rounded >= -INT64_LIMIT && rounded < INT64_LIMIT)) return BigInt('-9223372036854775808');
    return BigInt(rounded);
  }

  function toText(value) {
    if (value === null) return '';
    if (typeof value === 'string') return value;
    if (typeof value === 'boolean') return value ? 'true' : 'false';
    if (typeof value === 'number') return isInt64(value) ? BigInt(value).toString() : doubleText(value);
    return DROP;
  }

  // Texts are read as base-10 64-bit integers (blanks around allowed, 0 when
  // they do not convert); every integer is then cut to 32 bits.
  function toInt(value) {
    var wide;
    if (typeof value === 'number') wide = isInt64(value) ? BigInt(value) : roundToInt64(value);
    else if (typeof value === 'boolean') wide = BigInt(value ? 1 : 0);
    else if (typeof value === 'string') {
      var text = value.trim();
      wide = /^[+-]?[0-9]+$/.test(text) ? BigInt(text) : BigInt(0);
      if (wide >= BigInt(INT64_LIMIT) || wide < -BigInt(INT64_LIMIT)) wide = BigInt(0);
    } else return DROP;
    return Number(BigInt.asIntN(32, wide));
  }

  function toBool(value) {
    if (typeof value === 'boolean') return value;
    if (typeof value === 'number') return (isInt64(value) ? BigInt(value) : roundToInt64(value)) !== BigInt(0);
    if (typeof value === 'string') {
      var text = value.toLowerCase();
      return !(text === '' || text === '0' || text === 'false');
    }
    return DROP;
  }

  var QT_MAJOR = hostWindow.bridgeRecorderQt === 6 ? 6 : 5;
  var DEFAULTS = {};
  DEFAULTS[TEXT] = '';
  DEFAULTS[INT] = 0;
  DEFAULTS[BOOL] = false;

  var CONVERT = {};
  CONVERT[TEXT] = toText;
  CONVERT[INT] = toInt;
  CONVERT[BOOL] = toBool;

  var signalListeners = {};
  SIGNALS.forEach(function (name) { signalListeners[name] = []; });

  var recorder = {
    /** Every call that the host would pass to the plugin: { method, args }. */
    calls: [],
    /** Calls the host's channel would drop: { method, args, reason }. */
    dropped: [],
    /** What lessonInfo() answers, as the host's model would give it. */
    lesson: { identity: '1', sid: '0' },
    /** Run the page's widgetUpdate() after selectEdbSavePath(), as the host does. */
    answerSelectEdbSavePath: true,
    /** Called with each recorded call. */
    onCall: null,
    /** Sends the bridge's alertSystem signal to the page. */
    alertSystem: function (text) { emitSignal('alertSystem', [String(text)]); },
    /** Sends the bridge's widgetUpdate signal to the page. */
    widgetUpdate: function () { emitSignal('widgetUpdate', []); },
    /** Runs a function the page defines, as the host runs "refresh()" and "widgetUpdate()". */
    runPageFunction: function (name) {
      var page = /** @type {any} */ (window);
      if (typeof page[name] === 'function') page[name]();
    },
    clear: function () {
      recorder.calls.length = 0;
      recorder.dropped.length = 0;
    }
  };

  function emitSignal(name, args) {
    signalListeners[name].slice().forEach(function (listener) { listener.apply(null, args); });
  }

  function lessonText() {
    // The host writes exactly these two members, both as texts.
    return JSON.stringify({ identity: String(recorder.lesson.identity), sid: String(recorder.lesson.sid) });
  }

  // The host answers every call asynchronously and in order.
  function later(task) { setTimeout(task, 0); }

  function makeSlot(name, types) {
    return function () {
      var values = [];
      var callback = null;
      for (var i = 0; i < arguments.length; ++i) {
        if (typeof arguments[i] === 'function') callback = arguments[i];
        else values.push(arguments[i]);
      }
      // The channel sends JSON: NaN and Infinity become null, a cyclic value
      // throws here as it would in the host.
      var sent = JSON.parse(JSON.stringify(values));
      var result = null;
      if (!callback) {
        result = new Promise(function (resolve) { callback = resolve; });
      }
      var reason = '';
      var converted = [];
      var done = callback;
      if (sent.length !== types.length) {
        reason = 'expects ' + types.length + ' argument(s), got ' + sent.length;
      } else {
        for (var j = 0; j < types.length; ++j) {
          var value = CONVERT[types[j]](sent[j]);
          if (value === DROP && QT_MAJOR === 6) value = DEFAULTS[types[j]];
          if (value === DROP) {
            reason = 'argument ' + (j + 1) + ' does not convert to ' + types[j];
            break;
          }
          converted.push(value);
        }
      }
      if (reason) {
        // The host still answers a dropped call: an empty list when the
        // number of arguments is wrong, null when a value does not convert.
        var refusal = sent.length !== types.length ? [] : null;
        recorder.dropped.push({ method: name, args: sent, reason: reason });
        later(function () { done(refusal); });
        return result;
      }
      var call = { method: name, args: converted };
      recorder.calls.push(call);
      if (typeof recorder.onCall === 'function') recorder.onCall(call);
      var answer = name === 'lessonInfo' ? lessonText() : null;
      later(function () { done(answer); });
      if (name === 'selectEdbSavePath' && recorder.answerSelectEdbSavePath) {
        later(function () { recorder.runPageFunction('widgetUpdate'); });
      }
      return result;
    };
  }

  var bridge = {};
  SLOTS.forEach(function (slot) { bridge[slot[0]] = makeSlot(slot[0], slot[1]); });
  SIGNALS.forEach(function (name) {
    bridge[name] = {
      connect: function (listener) {
        if (typeof listener === 'function') signalListeners[name].push(listener);
      },
      disconnect: function (listener) {
        var index = signalListeners[name].indexOf(listener);
        if (index >= 0) signalListeners[name].splice(index, 1);
      }
    };
  });

  hostWindow.bridgeRecorder = recorder;
  hostWindow.webBridgeReady = new Promise(function (resolve) {
    later(function () {
      hostWindow.myCloudDiskWindow = bridge;
      resolve({ myCloudDiskWindow: bridge });
    });
  });
})();
