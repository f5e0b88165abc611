// The example's own cloud disk page: three buttons, each handing the host one
// file. With requests=auto in its address it presses them itself, one after
// the other (an unattended run). It talks to the host through the bridge the
// plugin puts into every page (window.webBridgeReady, myCloudDiskWindow).
#ifndef EXAMPLEPAGE_H
#define EXAMPLEPAGE_H

static const char kExamplePage[] = R"page(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>minimal-host page</title>
<style>body { font: 14px sans-serif; margin: 16px; } button { margin: 4px; }</style>
</head><body>
<p>A page of the example host.</p>
<button id="pdf">Open a PDF</button>
<button id="image">Show an image</button>
<button id="edb">Open an EDB file</button>
<p id="lesson"></p>
<script>
  'use strict';
  window.webBridgeReady.then(function (objects) {
    var bridge = objects.myCloudDiskWindow;
    // Who the host says the user is: the classroom model's role and school.
    bridge.lessonInfo(function (text) {
      var info = JSON.parse(text);
      document.getElementById('lesson').textContent =
        (info.identity === '2' ? 'Teacher' : 'Pupil') + ' of school ' + info.sid;
    });
    var requests = {
      // Relative addresses: the host puts its file prefix in front.
      pdf: function () { return bridge.getPdfFile('d1', 'Sheet.pdf', 'docs/sheet.pdf'); },
      image: function () { return bridge.getUrl('i1', 'images/board.png'); },
      edb: function () {
        return bridge.getEdbInfo(JSON.stringify(
          { fileId: 'e1', fileUrl: 'lessons/lesson.edb', fileName: 'Lesson.edb' }));
      }
    };
    Object.keys(requests).forEach(function (name) {
      document.getElementById(name).addEventListener('click', requests[name]);
    });
    // Only the page of "My cloud disk" (type 4) makes the unattended requests.
    var query = new URLSearchParams(location.search);
    if (query.get('requests') === 'auto' && query.get('type') === '4') {
      requests.pdf().then(requests.image).then(requests.edb);
    }
  });
</script>
</body></html>
)page";

#endif // EXAMPLEPAGE_H
