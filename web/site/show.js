// show: a show's page. The window is scaled up by whole steps to fit, pixels kept sharp;
// a click starts the show (and with it the sound), and its end goes back to the list.
(function () {
  var me = document.currentScript;
  var name = me.dataset.show, w = +me.dataset.w, h = +me.dataset.h;
  var canvas = document.getElementById('canvas'), start = document.getElementById('start');

  function fit() {
    var k = Math.max(1, Math.floor(Math.min((window.innerWidth - 32) / w, (window.innerHeight - 140) / h)));
    canvas.style.width = w * k + 'px';
    canvas.style.height = h * k + 'px';
  }
  canvas.width = w;
  canvas.height = h;
  fit();
  window.addEventListener('resize', fit);

  start.addEventListener('click', function () {
    start.remove();
    window.Module = {
      canvas: canvas,
      print: function (t) { console.log(t); },
      printErr: function (t) { console.error(t); },
      onExit: function () { location.href = 'index.html'; },
      onAbort: function (what) {
        document.querySelector('.keys').textContent = 'The show stopped: ' + what;
      },
    };
    var s = document.createElement('script');
    s.src = name + '.js';
    document.body.appendChild(s);
  }, {once: true});
})();
