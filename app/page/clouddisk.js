// The built-in cloud disk page. It talks to the classroom only through the
// object that the host's web view publishes: window.webBridgeReady resolves
// once window.myCloudDiskWindow is there.
(function () {
  'use strict';

  var query = new URLSearchParams(location.search);
  var diskType = query.get('type') || '4';
  var folderId = query.get('folder') || '0';
  var autoplay = query.get('autoplay') === 'all';
  var companyEmpty = query.get('companyEmpty') === '1' && diskType === '5';
  /** @type {CloudDiskBridge | null} */
  var bridge = null;

  /**
   * @param {string} id
   * @returns {HTMLElement}
   */
  function $(id) {
    var node = document.getElementById(id);
    if (!node) throw new Error('the page has no #' + id);
    return node;
  }

  /**
   * @param {string} tag
   * @param {string} [className]
   * @param {string} [text]
   */
  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  /** @type {number | undefined} */
  var toastTimer;

  /** @param {string} text */
  function showToast(text) {
    var toast = $('toast');
    toast.textContent = text;
    toast.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { toast.hidden = true; }, 2500);
  }

  function clock() {
    return new Date().toTimeString().slice(0, 8);
  }

  // The alert arrives as the text of a call, alertSystem('message'); only
  // the message is shown, and the text is never run.
  /** @param {string} text */
  function showAlert(text) {
    var match = /^alertSystem\('(.*)'\)$/.exec(String(text));
    var message = match ? match[1] : String(text);
    $('alertText').textContent = 'The classroom could not open this file: ' + message;
    $('alert').hidden = false;
    console.log('alert: ' + message);
  }

  function readLessonInfo() {
    if (!bridge) return;
    bridge.lessonInfo(function (text) {
      /** @type {Partial<CloudDiskLessonInfo>} */
      var info = {};
      try { info = JSON.parse(text) || {}; } catch (e) { info = {}; }
      $('identity').textContent = info.identity === '2' ? 'Teacher' : 'Student';
      $('school').textContent = 'School ' + (info.sid && info.sid !== '0' ? info.sid : '—');
    });
  }

  /** @param {SampleFile} file */
  function fileRow(file) {
    var row = element('div', 'file');
    var kind = element('div', 'kind k-' + file.kind);
    if (file.image) {
      var image = /** @type {HTMLImageElement} */ (element('img'));
      image.src = file.image;
      image.alt = '';
      kind.appendChild(image);
    } else {
      kind.textContent = file.label || '';
    }
    var text = element('div', 'file-text');
    text.appendChild(element('div', 'file-name', file.name));
    text.appendChild(element('div', 'file-meta', file.meta));
    row.appendChild(kind);
    row.appendChild(text);
    row.title = file.name;
    row.addEventListener('click', function () { openFile(file, row); });
    return row;
  }

  /**
   * @param {SampleFile} file
   * @param {HTMLElement} row
   */
  function openFile(file, row) {
    if (!bridge) {
      showToast('The classroom is not connected yet.');
      return;
    }
    row.classList.add('done');
    // Each sample's arguments are checked against its slot in samples.js.
    /** @type {(...args: unknown[]) => void} */ (bridge[file.call]).apply(bridge, file.args);
  }

  function renderFolders() {
    var main = $('folders');
    main.textContent = '';
    if (companyEmpty) {
      var empty = element('div', 'empty');
      empty.appendChild(element('div', 'empty-mark'));
      empty.appendChild(element('div', '', 'No folders have been shared with your school yet.'));
      main.appendChild(empty);
      return;
    }
    SAMPLE_FOLDERS.forEach(function (folder) {
      if (folderId !== '0' && folder.id !== folderId) return;
      var section = element('section', 'folder');
      section.dataset.folder = folder.id;
      var head = element('div', 'folder-head');
      head.appendChild(element('span', 'folder-icon'));
      head.appendChild(element('span', '', folder.name));
      head.appendChild(element('span', 'folder-count', folder.files.length + ' files'));
      section.appendChild(head);
      var list = element('div', 'files');
      folder.files.forEach(function (file) { list.appendChild(fileRow(file)); });
      section.appendChild(list);
      main.appendChild(section);
    });
    if (!main.firstChild) {
      var none = element('div', 'empty');
      none.appendChild(element('div', 'empty-mark'));
      none.appendChild(element('div', '', 'Nothing is saved in this folder yet.'));
      main.appendChild(none);
    }
  }

  /** @param {string} id */
  function folderName(id) {
    var found = SAVE_FOLDERS.filter(function (folder) { return folder.id === id; })[0];
    return found ? found.name : 'Folder ' + id;
  }

  function renderHeader() {
    $('diskName').textContent = diskType === '5' ? 'Company CloudDisk' : 'My CloudDisk';
    $('crumb').textContent = folderId !== '0' ? '› ' + folderName(folderId) : '';
  }

  // The save-destination picker; the page asks for it through
  // selectEdbSavePath, and the classroom answers by running widgetUpdate().
  var chosenFolder = SAVE_FOLDERS[0].id;

  function openPicker() {
    var list = $('pickerFolders');
    list.textContent = '';
    SAVE_FOLDERS.forEach(function (folder) {
      var item = element('li', folder.id === chosenFolder ? 'chosen' : '');
      item.appendChild(element('span', 'folder-icon'));
      item.appendChild(element('span', '', folder.name));
      item.addEventListener('click', function () {
        chosenFolder = folder.id;
        openPicker();
      });
      list.appendChild(item);
    });
    $('picker').hidden = false;
  }

  function savePicked() {
    $('picker').hidden = true;
    var name = /** @type {HTMLInputElement} */ ($('pickerName')).value.trim() || 'Board.edb';
    if (bridge) bridge.getSaveInfo(chosenFolder, name);
  }

  window.widgetUpdate = function () {
    openPicker();
    if (autoplay) savePicked();
  };

  window.refresh = function () {
    renderFolders();
    readLessonInfo();
    $('stamp').textContent = 'Refreshed ' + clock();
    showToast('The classroom refreshed this disk.');
  };

  // The answer to the help link's openBrowser: settled once the host has
  // handed the link to the desktop (or refused it).
  /** @type {Promise<null> | undefined} */
  var helpHandOff;
  // The host's spacing of desktop hand-offs, and a little for the clocks of
  // the page's and the host's processes, which round apart.
  var LINK_SPACING_MS = 1050;

  // Clicks every sample in turn, then saves a board; the page loaded for the
  // chosen folder then reports the end in its title.
  function runAutoplay() {
    if (folderId !== '0') {
      document.title = 'autoplay-done';
      return;
    }
    if (diskType !== '4') return;
    if (!bridge) return;
    var page = bridge;
    var rows = document.querySelectorAll('.file');
    for (var i = 0; i < rows.length; ++i) /** @type {HTMLElement} */ (rows[i]).click();
    $('helpLink').click();
    // The host lets at most one link a second reach the desktop, counted
    // from each hand-off. The help link's answer comes once the host has
    // handed it off, so the second link waits a full second from then, however
    // long the first took on a busy machine.
    Promise.resolve(helpHandOff).then(function () {
      setTimeout(function () {
        $('siteLink').click();
        // Calls reach the classroom in order: once this answer is back, every
        // click above has been handled.
        page.lessonInfo(function () { page.selectEdbSavePath(); });
      }, LINK_SPACING_MS);
    });
  }

  /** @param {CloudDiskBridgeObjects} objects */
  function connectBridge(objects) {
    var connected = objects.myCloudDiskWindow || window.myCloudDiskWindow;
    if (!connected) throw new Error('no myCloudDiskWindow');
    bridge = connected;
    connected.alertSystem.connect(showAlert);
    readLessonInfo();
    if (companyEmpty) connected.folderListIsEmpty();
    if (autoplay) runAutoplay();
  }

  $('saveBoard').addEventListener('click', function () {
    if (bridge) bridge.selectEdbSavePath();
  });
  $('helpLink').addEventListener('click', function () {
    if (bridge) helpHandOff = bridge.openBrowser(HELP_ADDRESS);
  });
  $('alertClose').addEventListener('click', function () { $('alert').hidden = true; });
  $('pickerCancel').addEventListener('click', function () { $('picker').hidden = true; });
  $('pickerSave').addEventListener('click', savePicked);

  renderHeader();
  renderFolders();
  if (window.webBridgeReady) {
    window.webBridgeReady.then(connectBridge).catch(function (error) {
      console.log('cloud disk page without the classroom: ' + error.message);
    });
  } else {
    console.log('cloud disk page without the classroom');
  }
})();
