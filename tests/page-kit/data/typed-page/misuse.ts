// Calls the declarations must refuse: each line below is an error, and the
// compiler fails if one of them compiles.
import type { CloudDiskBridge, CloudDiskBridgeCall } from 'classroom-clouddisk-page-kit';

export function misuse(bridge: CloudDiskBridge): void {
  // @ts-expect-error: one argument too few
  bridge.getPdfFile('pdf-1', 'Worksheet.pdf');
  // @ts-expect-error: an integer parameter given a text
  bridge.getH5PptId('h5', 'Deck', '640', 360, 12, true, 'i8');
  // @ts-expect-error: the callback form answers nothing
  bridge.getPdfFile('pdf-1', 'Worksheet.pdf', 'files/worksheet.pdf', () => {}).then(() => {});
  // @ts-expect-error: request slots answer null, not a text
  bridge.getEdtUrl('files/a.edt').then((answer: string) => answer.length);
  // @ts-expect-error: no such slot
  bridge.getPdf('pdf-1', 'Worksheet.pdf', 'files/worksheet.pdf');
  // @ts-expect-error: lessonInfo is no request slot
  const call: CloudDiskBridgeCall = { call: 'lessonInfo', args: [] };
  // @ts-expect-error: webBridgeReady may be missing (a frame)
  window.webBridgeReady.then(() => call);
}
