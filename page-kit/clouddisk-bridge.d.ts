// Declarations of what the classroom host publishes to a cloud disk page.
// See docs/page-api.md for what each call does. Parameter names are the
// plugin's own; types are what the bridge receives after the web channel has
// converted the page's values (see "How values are converted" there).
//
// A test checks these declarations against the bridge's meta-object: keep
// one member per line, in the form used below.

/** A signal of the bridge; the page listens with connect(). */
interface CloudDiskBridgeSignal<Listener extends (...args: any[]) => void> {
  connect(listener: Listener): void;
  disconnect(listener: Listener): void;
}

/** window.myCloudDiskWindow: the cloud disk bridge. */
interface CloudDiskBridge {
  getPptId(pptId: string, pptName: string, width: string, height: string, totalPage: string): void;
  getH5PptId(pptId: string, pptName: string, width: number, pptHeight: number, totalPage: number, byClick: boolean, version: string): void;
  getVideoFile(fileId: string, filename: string, fileUrl: string, duration: string, resolution: string): void;
  getAudioFile(fileId: string, filename: string, fileUrl: string, duration: string, title: string): void;
  getPdfFile(fileId: string, filename: string, pdfFileUrl: string): void;
  getTextFile(fileId: string, filename: string, textFileUrl: string): void;
  getThirdPartyFile(fileId: string, filename: string, appUrl: string, fileUrl: string, widgetSize: string): void;
  openEdurl(fileId: string, filename: string, content: string): void;
  getUrl(fileId: string, url: string): void;
  openImgViewer(imageData: string): void;
  getEdbUrl(fileId: string, url: string): void;
  getEdbInfo(json: string): void;
  getEdtUrl(url: string): void;
  getSaveInfo(destId: string, fileName: string): void;
  selectEdbSavePath(): void;
  openBrowser(url: string): void;
  folderListIsEmpty(): void;
  /** Answers the JSON text {"identity":"1"|"2","sid":"<decimal>"}. */
  lessonInfo(callback: (result: string) => void): void;
  lessonInfo(): Promise<string>;

  /** Sent by the plugin, e.g. "alertSystem('ppt data error!')". */
  readonly alertSystem: CloudDiskBridgeSignal<(text: string) => void>;
  /** Declared for the page; the plugin itself never sends it. */
  readonly widgetUpdate: CloudDiskBridgeSignal<() => void>;
}

/** The slots that take a request and answer nothing. */
type CloudDiskRequestMethod = Exclude<keyof CloudDiskBridge, 'lessonInfo' | 'alertSystem' | 'widgetUpdate'>;

/** A request slot's call as data, e.g. { call: 'getEdtUrl', args: ['files/a.edt'] }. */
type CloudDiskBridgeCall = {
  [Method in CloudDiskRequestMethod]: { call: Method; args: Parameters<CloudDiskBridge[Method]> };
}[CloudDiskRequestMethod];

/** The parsed answer of lessonInfo(). */
interface CloudDiskLessonInfo {
  /** "2" for a teacher, "1" for everyone else. */
  identity: '1' | '2';
  /** The school id in decimal; "0" without a school. */
  sid: string;
}

/** The objects that webBridgeReady resolves with. */
interface CloudDiskBridgeObjects {
  myCloudDiskWindow: CloudDiskBridge;
}

interface Window {
  /**
   * Resolves once the host has published its objects; rejects in a
   * document that gets no bridge (no host, or a foreign origin).
   */
  webBridgeReady?: Promise<CloudDiskBridgeObjects>;
  /** There once webBridgeReady has resolved. */
  myCloudDiskWindow?: CloudDiskBridge;
  /** Defined by the page: the host runs it to have the content refreshed. */
  refresh?: () => void;
  /** Defined by the page: the host runs it after selectEdbSavePath(). */
  widgetUpdate?: () => void;
}
