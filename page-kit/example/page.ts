// A small cloud disk page: shows who the host says the user is and hands
// the host a PDF when its button is pressed. The kit's types come in with
// `import type`, which also declares the globals the host defines.
import type { CloudDiskBridge, CloudDiskLessonInfo } from 'classroom-clouddisk-page-kit';

const lesson = document.createElement('p');
const open = document.createElement('button');
open.textContent = 'Open the worksheet';
document.body.append(lesson, open);

function useBridge(bridge: CloudDiskBridge): void {
  // Every slot answers: the callback given last ...
  bridge.lessonInfo((text) => {
    const info = JSON.parse(text) as CloudDiskLessonInfo;
    lesson.textContent = `${info.identity === '2' ? 'Teacher' : 'Pupil'} of school ${info.sid}`;
  });
  // ... or a promise without one (request slots answer null).
  open.addEventListener('click', () => {
    bridge.getPdfFile('pdf-1', 'Worksheet.pdf', 'files/worksheet.pdf').then(() => {
      open.disabled = true;
    });
  });
}

if (window.webBridgeReady) {
  window.webBridgeReady.then((objects) => useBridge(objects.myCloudDiskWindow));
} else {
  // A frame, or a browser without the recorder: there is no bridge here.
  lesson.textContent = 'No classroom host here.';
}

export {};
