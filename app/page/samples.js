// The sample folders of the built-in cloud disk page: one file for each kind
// of request that a page can hand to the classroom host. "call" names the
// bridge slot; "args" are what the page passes to it.

/**
 * The page kit's types, for the type check of this page (page-kit/tsconfig.json).
 * @typedef {import('../../page-kit/clouddisk-bridge').CloudDiskBridge} CloudDiskBridge
 * @typedef {import('../../page-kit/clouddisk-bridge').CloudDiskBridgeCall} CloudDiskBridgeCall
 * @typedef {import('../../page-kit/clouddisk-bridge').CloudDiskBridgeObjects} CloudDiskBridgeObjects
 * @typedef {import('../../page-kit/clouddisk-bridge').CloudDiskLessonInfo} CloudDiskLessonInfo
 */

/**
 * @typedef {{ kind: string, label?: string, image?: string, name: string, meta: string }
 *   & CloudDiskBridgeCall} SampleFile
 * @typedef {{ id: string, name: string, files: SampleFile[] }} SampleFolder
 */

var LEAF_IMAGE_DATA = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAIAAAAlC+aJAAACX0lEQVR42u3ZWW7UQBSFYS8CxBBmEaYAYp4UpoSAQggcQECYEdndWQTPWQoPPPDAAiippCur07bPdZfLHamku4D/i66rOnb159/vPT1VARRAARRAARRAARRAXsB+4gBxkDhE7DHAPqJef5hYII4QR4ljI2EcgJ2/v8I01R8nThAniVN5JZX+t4+AMO31p4lF4kwuRuXaezN01p8lzmUxVN6n1gyd9eeJC8TSwAwJMLH3ZlDqLxKXhjRIgN1PrRmU+svEFeLqMAwJMPWpNYNYf424PoBBfYinPrVmEOtvEDdTG1RA05ljBrH+FnE7qUEFtJw5ZhDr7xB30xlUQPuJaQax/h6xnMjg+CnRfmKaQay/TzxIYXAAOk9MM4j1D4lHMxscAOW8N4NY/5hYmc3g+zmtnPdmEOtXiSczGHwA8bw3g1i/Rjzta3D/Ryae92YQ659lA4QRz3szKPXrxPNehj4A/bYyg1K/QbzwG3q+ldBvKzMo9ZvZAGH028oMnfUviVdOQ3+A67YyQ2c9iNcew0wvtly3lRk6699kA4Rx3VZmaK9/S7yTDQleLbpuKzO017/PCQij31brNUNL/YfMgDD6bbVRMzTVbxEfNUPKt9P6bbVZMzTVf8oPCCPWx80xw9T6z6MAwoj1cXPMsLv+y1iAMGJ93BwzTNR/Jb4JhqG+0Ij1cXPMMFH/fURAHKU+bo4Z6vU/RgeEUerj5pjB6n/OAyBOZ33cHDOI9Vm/UnbWx80xw/a8AeK018fNiYB5/07cVB82Zzvnz+kk43pqy5f6AiiAAiiAAiiAAkg3/wHWphdCX+JiZwAAAABJRU5ErkJggg==';

/** @type {SampleFolder[]} */
var SAMPLE_FOLDERS = [
  {
    id: '1101', name: 'Lesson 7 · Sound and waves',
    files: [
      { kind: 'ppt', label: 'PPT', name: 'Waves and vibration.pptx', meta: 'Slides · 18 pages · 1280×720',
        call: 'getPptId', args: ['ppt-7001', 'Waves and vibration', '1280', '720', '18'] },
      { kind: 'h5', label: 'H5', name: 'Interactive wave lab', meta: 'H5 slides · 12 pages',
        call: 'getH5PptId', args: ['h5-7002', 'Interactive wave lab', 1920, 1080, 12, true, 'h5'] },
      { kind: 'i8', label: 'i8', name: 'Pendulum quiz', meta: 'i8 slides · 8 pages',
        call: 'getH5PptId', args: ['i8-7003', 'Pendulum quiz', 1024, 768, 8, true, 'i8'] },
      { kind: 'pdf', label: 'PDF', name: 'Frequency worksheet.pdf', meta: 'PDF · 2 pages',
        call: 'getPdfFile', args: ['pdf-7004', 'Frequency worksheet.pdf', 'files/frequency-worksheet.pdf'] },
      { kind: 'txt', label: 'TXT', name: 'Reading notes.txt', meta: 'Text · 1 KB',
        call: 'getTextFile', args: ['txt-7005', 'Reading notes.txt', 'files/reading-notes.txt'] },
      { kind: 'img', image: 'files/sine-board.png', name: 'Sine wave board.png', meta: 'Image · 160×100',
        call: 'getUrl', args: ['img-7006', 'files/sine-board.png'] },
      { kind: 'edb', label: 'EDB', name: 'Lesson board.edb', meta: 'Board file',
        call: 'getEdbUrl', args: ['edb-7007', 'files/lesson-board.edb'] },
      { kind: 'edb', label: 'EDB', name: 'Board from last week.edb', meta: 'Board file · with description',
        call: 'getEdbInfo',
        args: [JSON.stringify({ fileId: 'edb-7008', fileUrl: 'files/last-week.edb', fileName: 'Board from last week.edb' })] },
      { kind: 'bad', label: 'PPT', name: 'Damaged deck.pptx', meta: 'Slides · page count missing',
        call: 'getPptId', args: ['ppt-7009', 'Damaged deck', '1280', '720', '0'] }
    ]
  },
  {
    id: '1102', name: 'Media and tools',
    files: [
      { kind: 'mp4', label: 'MP4', name: 'Tuning fork in slow motion.mp4', meta: 'Video · 1:35 · 1280×720',
        call: 'getVideoFile',
        args: ['vid-8001', 'Tuning fork in slow motion.mp4', 'https://media.example.org/tuning-fork.mp4', '95', '1280x720'] },
      { kind: 'mp3', label: 'MP3', name: 'Concert A 440 Hz.mp3', meta: 'Audio · 0:30',
        call: 'getAudioFile',
        args: ['aud-8002', 'Concert A 440 Hz.mp3', 'https://media.example.org/a440.mp3', '30', 'Concert A'] },
      { kind: 'app', label: 'APP', name: 'Oscilloscope', meta: 'Application · 800×600',
        call: 'getThirdPartyFile',
        args: ['app-8003', 'Oscilloscope', 'https://apps.example.org/scope', 'files/scope-session.json', '800x600,1024x768'] },
      { kind: 'url', label: 'URL', name: 'Museum of sound', meta: 'Web resource',
        call: 'openEdurl', args: ['edu-8004', 'Museum of sound', 'https://museum.example.org/sound'] },
      { kind: 'img', image: 'files/solar-system.png', name: 'Solar system.png', meta: 'Image · 160×100',
        call: 'getUrl', args: ['img-8005', 'files/solar-system.png'] },
      { kind: 'img', image: 'files/leaf.png', name: 'Leaf close-up', meta: 'Image data · 64×64',
        call: 'openImgViewer', args: [LEAF_IMAGE_DATA] },
      { kind: 'edt', label: 'EDT', name: 'Geometry template.edt', meta: 'Board template',
        call: 'getEdtUrl', args: ['files/geometry-template.edt'] }
    ]
  }
];

// Where a board can be saved; the first two are the folders above.
var SAVE_FOLDERS = [
  { id: '1101', name: 'Lesson 7 · Sound and waves' },
  { id: '1102', name: 'Media and tools' },
  { id: '1103', name: 'Board archive' }
];

var HELP_ADDRESS = 'https://help.example.org/classroom/cloud-disk';
