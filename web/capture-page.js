// capture-page: the page side of a check run (web/capture.mjs): hands the layer the run's
// settings and sends what it records back to the command.
var Module = (function () {
  var c = CAPTURE;                 // num, den, frames, startTicks, time, keys, ranges, track
  var sending = [];                // posts under way
  var opens = [];                  // per sound open: its format, streams and byte chunks
  var out = '', err = '';          // the show's standard streams
  var recorded = null;             // frames recorded when the show exited by itself

  function post(url, body) {
    var p = fetch(url, {method: 'POST', body: body}).then(function () {
      sending.splice(sending.indexOf(p), 1);
    });
    sending.push(p);
    return p;
  }

  function end(frames, exit) {
    Promise.all(sending).then(function () {
      var sends = opens.map(function (o, k) {
        var n = 0, at = 0;
        o.chunks.forEach(function (b) { n += b.length; });
        var all = new Uint8Array(n);
        o.chunks.forEach(function (b) { all.set(b, at); at += b.length; });
        return fetch('/__sound?k=' + k, {method: 'POST', body: all});
      });
      return Promise.all(sends);
    }).then(function () {
      var meta = opens.map(function (o) {
        return {freq: o.freq, format: o.format, channels: o.channels, streams: o.streams};
      });
      fetch('/__end', {method: 'POST', body: JSON.stringify({frames: frames, exit: exit, opens: meta, out: out, err: err})});
    });
  }

  // some frame of [from, to) is one of those asked for (all, without a list; none for a
  // .wav track)
  c.wanted = function (from, to) {
    if (c.track) return false;
    if (!c.ranges.length) return true;
    return c.ranges.some(function (r) { return r[0] < to && r[1] >= from; });
  };
  c.put = function (first, count, rgb, w, h) {
    return post('/__frames?first=' + first + '&count=' + count + '&w=' + w + '&h=' + h, rgb);
  };
  c.busy = function () { return sending.length >= 8; };
  // a turn for the page, which also tells the command how far the show has gone
  c.drain = function (frame) {
    fetch('/__alive?frame=' + frame, {method: 'POST'});
    return sending.length ? Promise.race(sending) : new Promise(function (r) { setTimeout(r, 0); });
  };
  c.open = function (k, freq, format, channels) {
    opens[k] = {freq: freq, format: format, channels: channels, streams: [], chunks: []};
  };
  c.sound = function (k, bytes) { opens[k].chunks.push(bytes); };
  c.stream = function (k, first, tick) {
    var s = opens[k].streams;
    if (first >= 0) s.push({first: first, start: tick, stop: null});
    else if (s.length) s[s.length - 1].stop = tick;
  };
  c.end = function (frames) { end(frames, null); };
  c.exited = function (frames) { recorded = frames; };

  return {
    canvas: document.getElementById('canvas'),
    capture: c,
    print: function (t) { out += t + '\n'; },
    printErr: function (t) { err += t + '\n'; },
    onExit: function (status) { end(recorded === null ? 0 : recorded, status); },
  };
})();
