// Declarations of what the classroom host publishes to a cloud disk page.
// See docs/page-api.md for what each call does. Parameter names are the
// plugin's own; types are what the bridge receives after the web channel has
// converted the page's values (see "How values are converted" there).
//
// A module: import its types with `import type { CloudDiskBridge } from
// 'classroom-clouddisk-page-kit'`. Any file that does so (or names it with
// `/// <reference types="classroom-clouddisk-page-kit" />`) also brings in
// the globals the host defines: window.webBridgeReady, window.myCloudDiskWindow
// and the functions the page defines for the host.
//
// Every slot answers through the web channel: without a callback it returns
// a promise of the answer; with a function among its arguments (the last,
// by custom) it returns nothing and calls the function with the answer. The
// request slots answer null.
//
// A test checks these declarations against the bridge's meta-object: keep
// one member per line, in the form used below.

/** A signal of the bridge; the page listens with connect(). */
export interface CloudDiskBridgeSignal<Listener extends (...args: any[]) => void> {
  connect(listener: Listener): void;
  disconnect(listener: Listener): void;
}

/** window.myCloudDiskWindow: the cloud disk bridge. */
export interface CloudDiskBridge {
  getPptId(pptId: string, pptName: string, width: string, height: string, totalPage: string, callback: (result: null) => void): void;
  getPptId(pptId: string, pptName: string, width: string, height: string, totalPage: string): Promise<null>;
  getH5PptId(pptId: string, pptName: string, width: number, pptHeight: number, totalPage: number, byClick: boolean, version: string, callback: (result: null) => void): void;
  getH5PptId(pptId: string, pptName: string, width: number, pptHeight: number, totalPage: number, byClick: boolean, version: string): Promise<null>;
  getVideoFile(fileId: string, filename: string, fileUrl: string, duration: string, resolution: string, callback: (result: null) => void): void;
  getVideoFile(fileId: string, filename: string, fileUrl: string, duration: string, resolution: string): Promise<null>;
  getAudioFile(fileId: string, filename: string, fileUrl: string, duration: string, title: string, callback: (result: null) => void): void;
  getAudioFile(fileId: string, filename: string, fileUrl: string, duration: string, title: string): Promise<null>;
  getPdfFile(fileId: string, filename: string, pdfFileUrl: string, callback: (result: null) => void): void;
  getPdfFile(fileId: string, filename: string, pdfFileUrl: string): Promise<null>;
  getTextFile(fileId: string, filename: string, textFileUrl: string, callback: (result: null) => void): void;
  getTextFile(fileId: string, filename: string, textFileUrl: string): Promise<null>;
  getThirdPartyFile(fileId: string, filename: string, appUrl: string, fileUrl: string, widgetSize: string, callback: (result: null) => void): void;
  getThirdPartyFile(fileId: string, filename: string, appUrl: string, fileUrl: string, widgetSize: string): Promise<null>;
  openEdurl(fileId: string, filename: string, content: string, callback: (result: null) => void): void;
  openEdurl(fileId: string, filename: string, content: string): Promise<null>;
  getUrl(fileId: string, url: string, callback: (result: null) => void): void;
  getUrl(fileId: string, url: string): Promise<null>;
  openImgViewer(imageData: string, callback: (result: null) => void): void;
  openImgViewer(imageData: string): Promise<null>;
  getEdbUrl(fileId: string, url: string, callback: (result: null) => void): void;
  getEdbUrl(fileId: string, url: string): Promise<null>;
  getEdbInfo(json: string, callback: (result: null) => void): void;
  getEdbInfo(json: string): Promise<null>;
  getEdtUrl(url: string, callback: (result: null) => void): void;
  getEdtUrl(url: string): Promise<null>;
  getSaveInfo(destId: string, fileName: string, callback: (result: null) => void): void;
  getSaveInfo(destId: string, fileName: string): Promise<null>;
  selectEdbSavePath(callback: (result: null) => void): void;
  selectEdbSavePath(): Promise<null>;
  openBrowser(url: string, callback: (result: null) => void): void;
  openBrowser(url: string): Promise<null>;
  folderListIsEmpty(callback: (result: null) => void): void;
  folderListIsEmpty(): Promise<null>;
  /** Answers the JSON text {"identity":"1"|"2","sid":"<decimal>"}. */
  lessonInfo(callback: (result: string) => void): void;
  lessonInfo(): Promise<string>;

  /** Sent by the plugin, e.g. "alertSystem('ppt data error!')". */
  readonly alertSystem: CloudDiskBridgeSignal<(text: string) => void>;
  /** Declared for the page; the plugin itself never sends it. */
  readonly widgetUpdate: CloudDiskBridgeSignal<() => void>;
}

/** The slots that take a request and answer null. */
export type CloudDiskRequestMethod = Exclude<keyof CloudDiskBridge, 'lessonInfo' | 'alertSystem' | 'widgetUpdate'>;

/**
 * A request slot's call as data, e.g. { call: 'getEdtUrl', args: ['files/a.edt'] }.
 * The arguments are those of the promise form: no callback.
 */
export type CloudDiskBridgeCall = {
  [Method in CloudDiskRequestMethod]: { call: Method; args: Parameters<CloudDiskBridge[Method]> };
}[CloudDiskRequestMethod];

/** The parsed answer of lessonInfo(). */
export interface CloudDiskLessonInfo {
  /** "2" for a teacher, "1" for everyone else. */
  identity: '1' | '2';
  /** The school id in decimal; "0" without a school. */
  sid: string;
}

/** The objects that webBridgeReady resolves with, and the web channel's channel.objects. */
export interface CloudDiskBridgeObjects {
  myCloudDiskWindow: CloudDiskBridge;
}

/** The web channel's transport, window.qt.webChannelTransport, in a document that has the bridge. */
export interface QtWebChannelTransport {
  send(data: string): void;
  onmessage: ((message: { data: string }) => void) | null;
}

/** The channel made by the web channel's standard script, qwebchannel.js. */
export interface QtWebChannel {
  readonly objects: CloudDiskBridgeObjects;
}

/** The constructor that qwebchannel.js defines as window.QWebChannel. */
export interface QtWebChannelConstructor {
  new (transport: QtWebChannelTransport, initCallback?: (channel: QtWebChannel) => void): QtWebChannel;
}

/** A call that the bridge recorder recorded, with its converted arguments. */
export interface CloudDiskRecordedCall {
  method: keyof CloudDiskBridge;
  args: unknown[];
}

/** window.bridgeRecorder: set by bridge-recorder.js outside the host. */
export interface CloudDiskBridgeRecorder {
  /** Every call that the host would pass to the plugin. */
  readonly calls: CloudDiskRecordedCall[];
  /** The calls the host's channel would drop, and why. */
  readonly dropped: Array<{ method: keyof CloudDiskBridge; args: unknown[]; reason: string }>;
  /** What lessonInfo() answers. */
  lesson: { identity: string; sid: string };
  /** When true (the default), selectEdbSavePath() runs the page's widgetUpdate(). */
  answerSelectEdbSavePath: boolean;
  /** Called with each recorded call. */
  onCall: ((call: CloudDiskRecordedCall) => void) | null;
  /** Sends the bridge's alertSystem signal to the page. */
  alertSystem(text: string): void;
  /** Sends the bridge's widgetUpdate signal to the page. */
  widgetUpdate(): void;
  /** Runs a function the page defines, as the host would. */
  runPageFunction(name: 'refresh' | 'widgetUpdate'): void;
  /** Forgets the recorded and dropped calls. */
  clear(): void;
}

/**
 * One line of the host's event log (`classroom-host --events FILE`), as
 * docs/page-api.md "The event log" describes it: "event" first, the kind's
 * own keys in alphabetical order, then `disk` on the lines a page caused and
 * `ms` last on every line.
 */
export interface CloudDiskEventLineBase {
  event: string;
  /** Milliseconds since the host started. */
  ms: number;
}

/** The disk type of a tab: 4 "My CloudDisk", 5 "Company CloudDisk". */
export type CloudDiskType = 4 | 5 | 6;

/** A line that a page caused, with the disk type of its tab. */
export interface CloudDiskPageEventLine extends CloudDiskEventLineBase {
  event:
    | 'console'
    | 'refused'
    | 'alert'
    | 'loadFailed'
    | 'resourceFailed'
    | 'retry'
    | 'renderer'
    | 'pageUrl';
  disk: CloudDiskType;
}

/**
 * A request the cloud disk manager passed on to the host: the signal's name
 * and its arguments (texts as strings, integers as numbers, sizes as
 * [width, height]).
 */
export interface CloudDiskSignalLine extends CloudDiskEventLineBase {
  event: 'signal';
  args: Array<string | number | [number, number]>;
  name: string;
  /** The tab whose page asked; absent when no page did (the panel's close button). */
  disk?: CloudDiskType;
}

export interface CloudDiskLoadFailedLine extends CloudDiskPageEventLine {
  event: 'loadFailed';
  url: string;
  /** The web engine's error text; absent when the server answered with an error status. */
  error?: string;
  /** The engine's error number, 0 where it gives none. */
  code?: number;
  /** The server's answer, 400 to 599, when it answered with an error status. */
  httpStatus?: number;
}

export interface CloudDiskResourceFailedLine extends CloudDiskPageEventLine {
  event: 'resourceFailed';
  /** The address of the script, style sheet or image. */
  url: string;
  /** "script", "stylesheet" or "image". */
  kind: string;
  /** The server's error status, when it answered with one. */
  httpStatus?: number;
  /** What went wrong when there was no answer to tell by. */
  error?: string;
}

declare global {
  interface Window {
    /**
     * The host's own way to the bridge: resolves once the host has
     * published its objects; rejects in a document that gets no bridge (no
     * host, or a foreign origin). Undefined in a frame.
     */
    webBridgeReady?: Promise<CloudDiskBridgeObjects>;
    /** There once webBridgeReady has resolved. */
    myCloudDiskWindow?: CloudDiskBridge;
    /** The web channel's transport; only in a document of the page's own origin in the top frame. */
    qt?: { webChannelTransport?: QtWebChannelTransport };
    /** Defined by qwebchannel.js, the web channel's standard script, once the page loads it. */
    QWebChannel?: QtWebChannelConstructor;
    /** Defined by the page: the host runs it to have the content refreshed. */
    refresh?: () => void;
    /** Defined by the page: the host runs it after selectEdbSavePath(). */
    widgetUpdate?: () => void;
    /** Set by bridge-recorder.js outside the host. */
    bridgeRecorder?: CloudDiskBridgeRecorder;
    /** Set by the page before bridge-recorder.js: the Qt major version of the host to stand in for. */
    bridgeRecorderQt?: 5 | 6;
  }
}
