// A page author's page: the kit's types by import type, the globals the
// host defines, the request slots' promise and callback forms, and the web
// channel's standard script as the second way to the bridge.
import type {
  CloudDiskBridge,
  CloudDiskBridgeCall,
  CloudDiskBridgeObjects,
  CloudDiskLessonInfo,
} from 'classroom-clouddisk-page-kit';

const status = document.createElement('p');
document.body.appendChild(status);

function show(text: string): void {
  status.textContent = text;
}

function readLesson(text: string): CloudDiskLessonInfo {
  const info = JSON.parse(text) as CloudDiskLessonInfo;
  return { identity: info.identity === '2' ? '2' : '1', sid: String(info.sid) };
}

const worksheet: CloudDiskBridgeCall = {
  call: 'getPdfFile',
  args: ['pdf-1', 'Worksheet.pdf', 'files/worksheet.pdf'],
};

function useBridge(bridge: CloudDiskBridge): void {
  bridge.alertSystem.connect((text: string) => {
    const match = /^alertSystem\('(.*)'\)$/.exec(text);
    show(match ? match[1] : text);
  });
  const [fileId, filename, address] = worksheet.call === 'getPdfFile' ? worksheet.args : ['', '', ''];
  bridge.getPdfFile(fileId, filename, address).then((answer: null) => {
    show(answer === null ? 'worksheet sent' : 'unexpected answer');
  });
  bridge.getEdtUrl('files/geometry.edt', (answer: null) => {
    show(answer === null ? 'template sent' : 'unexpected answer');
  });
  bridge.lessonInfo((text: string) => {
    const lesson = readLesson(text);
    show(lesson.identity === '2' ? 'teacher at ' + lesson.sid : 'pupil');
  });
  bridge.lessonInfo().then((text) => show(readLesson(text).sid));
}

window.refresh = () => show('refreshed');
window.widgetUpdate = () => show('pick a folder');

const qtTransport = window.qt?.webChannelTransport;
if (window.webBridgeReady) {
  // The host's own way, in the page's top frame.
  window.webBridgeReady
    .then((objects: CloudDiskBridgeObjects) => useBridge(objects.myCloudDiskWindow))
    .catch(() => show('no classroom here'));
} else if (qtTransport && window.QWebChannel) {
  // The web channel's standard script, loaded by the page itself.
  new window.QWebChannel(qtTransport, (channel) => useBridge(channel.objects.myCloudDiskWindow));
} else {
  show('no classroom here (a frame, or an ordinary browser)');
}

const recorder = window.bridgeRecorder;
if (recorder) {
  recorder.lesson = { identity: '2', sid: '18446744073709551615' };
  recorder.onCall = (call) => console.log(call.method, JSON.stringify(call.args));
}

export {};
