#!/usr/bin/env node
// Runs a cloud disk page twice: in the classroom host, and in headless
// Chromium with bridge-recorder.js standing in for the host. The calls the
// host's plugin received (its entry lines, and the events of the calls that
// write none) must be the calls the recorder recorded: the same methods, in
// the same order, with the same converted arguments.
//
// Usage: recorder-in-chromium.js --host BIN --plugins DIR --source DIR [--qt 5|6]
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

function option(name) {
  const index = process.argv.indexOf('--' + name);
  if (index < 0 || index + 1 >= process.argv.length) {
    console.error('missing option --' + name);
    process.exit(2);
  }
  return process.argv[index + 1];
}

const hostProgram = option('host');
const pluginDir = option('plugins');
const sourceDir = option('source');
// The host's Qt major version: the recorder stands in for that channel.
const qtMajor = process.argv.includes('--qt') ? option('qt') : '5';
const pageDir = path.join(sourceDir, 'app', 'page');
const recorderFile = path.join(sourceDir, 'page-kit', 'bridge-recorder.js');
const fixtureDir = path.join(__dirname, 'data');
const isRoot = typeof process.getuid === 'function' && process.getuid() === 0;
// Generous: the machine may be busy with other builds and tests.
const RUN_TIMEOUT_MS = 120000;

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.png': 'image/png', '.pdf': 'application/pdf',
  '.txt': 'text/plain; charset=utf-8'
};

// Serves the built-in page with the recorder included, the recorder, and the
// fixture pages; loopback only, on a port the system picks.
function startServer() {
  const server = http.createServer((request, response) => {
    const address = new URL(request.url, 'http://127.0.0.1');
    let file = null;
    if (address.pathname === '/page-kit/bridge-recorder.js') file = recorderFile;
    else if (address.pathname.startsWith('/fixtures/')) file = path.join(fixtureDir, path.basename(address.pathname));
    else file = path.join(pageDir, path.normalize(address.pathname).replace(/^(\.\.[/\\])+/, ''));
    if (!file.startsWith(pageDir) && file !== recorderFile && !file.startsWith(fixtureDir)) file = null;
    fs.readFile(file || '', (error, body) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      if (file === recorderFile && qtMajor === '6') {
        body = Buffer.concat([Buffer.from('window.bridgeRecorderQt = 6;\n'), body]);
      }
      if (file === path.join(pageDir, 'index.html')) {
        body = Buffer.from(String(body).replace('<script', '<script src="/page-kit/bridge-recorder.js"></script>\n<script'));
      }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      response.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Reads the items of a QDebug-written entry line: quoted texts, integers,
// true and false.
function parseDebugItems(text) {
  const items = [];
  let i = 0;
  while (i < text.length) {
    if (text[i] === ' ') { ++i; continue; }
    if (text[i] === '"') {
      let value = '';
      for (++i; i < text.length && text[i] !== '"'; ++i) {
        if (text[i] !== '\\') { value += text[i]; continue; }
        const escaped = text[++i];
        if (escaped === 'n') value += '\n';
        else if (escaped === 'r') value += '\r';
        else if (escaped === 't') value += '\t';
        else if (escaped === 'u') { value += String.fromCharCode(parseInt(text.substr(i + 1, 4), 16)); i += 4; }
        else if (escaped === 'x') { value += String.fromCharCode(parseInt(text.substr(i + 1, 2), 16)); i += 2; }
        else value += escaped;
      }
      ++i;
      items.push(value);
      continue;
    }
    const end = text.indexOf(' ', i) < 0 ? text.length : text.indexOf(' ', i);
    const word = text.slice(i, end);
    if (word === 'true' || word === 'false') items.push(word === 'true');
    else if (/^-?[0-9]+$/.test(word)) items.push(Number(word));
    else throw new Error('unreadable entry line item: ' + word);
    i = end;
  }
  return items;
}

// The bridge calls that the host's log and event log show, in order:
// entry lines for the request slots, edbPathChanged for getSaveInfo and a
// desktop link that no link click opened for openBrowser. lessonInfo,
// selectEdbSavePath and folderListIsEmpty leave no trace of their own.
const UNTRACED = ['lessonInfo', 'selectEdbSavePath', 'folderListIsEmpty'];

function hostCalls(output) {
  const calls = [];
  const clickedLinks = [];
  for (const line of output.split('\n')) {
    const entry = / CloudDiskWidget::(\w+)\([^)]*\): @@@@@(.*)$/.exec(line);
    if (entry) {
      calls.push({ method: entry[1], args: parseDebugItems(entry[2]) });
      continue;
    }
    // The web page's own line for a link it hands to the desktop.
    const clicked = / OruWebPage::\w+\([^)]*\): (?:OruWebPage: )?opening on the desktop: "(\S+)"$/.exec(line);
    if (clicked) {
      clickedLinks.push(new URL(clicked[1]).href);
      continue;
    }
    if (!line.startsWith('{"event"')) continue;
    const event = JSON.parse(line);
    if (event.event === 'signal' && event.name === 'edbPathChanged') {
      calls.push({ method: 'getSaveInfo', args: event.args });
    } else if (event.event === 'openUrl') {
      const index = clickedLinks.indexOf(new URL(event.url).href);
      if (index >= 0) clickedLinks.splice(index, 1);
      else calls.push({ method: 'openBrowser', args: [event.url] });
    }
  }
  return calls;
}

// Runs the host on the page; the server answers meanwhile, so this waits
// without blocking.
async function runHost(pageAddress, doneTitle) {
  const workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'page-kit-host-'));
  const outputFile = path.join(workDir, 'output');
  const fd = fs.openSync(outputFile, 'w');
  const env = Object.assign({}, process.env);
  if (isRoot) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  // Events on standard output and the log on standard error share one file,
  // so that their lines stay in the order they were written.
  const host = childProcess.spawn(hostProgram, [
    '--plugins', pluginDir, '--page-url', pageAddress, '--events', '-', '--auto-close-boxes',
    '--exit-on-title', doneTitle, '--timeout', String(RUN_TIMEOUT_MS)
  ], { stdio: ['ignore', fd, fd], env: env });
  const status = await new Promise((resolve) => host.on('exit', (code) => resolve(code)));
  fs.closeSync(fd);
  const output = fs.readFileSync(outputFile, 'utf8');
  fs.rmSync(workDir, { recursive: true, force: true });
  assert.strictEqual(status, 0, 'the host did not reach the title ' + doneTitle + ':\n' + output);
  return output;
}

// A DevTools protocol connection over --remote-debugging-pipe.
class Browser {
  constructor() {
    this.userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'page-kit-chromium-'));
    const flags = [
      '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-extensions',
      '--user-data-dir=' + this.userDataDir, '--remote-debugging-pipe',
      // Nothing but the loopback server is reachable.
      '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'
    ];
    if (isRoot) flags.push('--no-sandbox');
    flags.push('about:blank');
    this.process = childProcess.spawn('chromium', flags, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    this.stderr = '';
    this.process.stderr.on('data', (chunk) => { this.stderr = (this.stderr + chunk).slice(-20000); });
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    let buffer = '';
    // Decodes characters split across chunks whole.
    this.process.stdio[4].setEncoding('utf8');
    this.process.stdio[4].on('data', (chunk) => {
      buffer += chunk;
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        const message = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        if (message.id && this.pending.has(message.id)) {
          const { resolve, reject, method } = this.pending.get(message.id);
          this.pending.delete(message.id);
          if (message.error) reject(new Error(method + ': ' + message.error.message));
          else resolve(message.result);
        } else if (message.method) {
          this.listeners.forEach((listener) => listener(message));
        }
      }
    });
    this.exited = new Promise((resolve) => this.process.on('exit', resolve));
  }

  send(method, params, sessionId) {
    const id = this.nextId++;
    const message = { id, method, params: params || {} };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.process.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  async close() {
    this.send('Browser.close').catch(() => {});
    const timer = setTimeout(() => this.process.kill('SIGKILL'), 10000);
    await this.exited;
    clearTimeout(timer);
    fs.rmSync(this.userDataDir, { recursive: true, force: true });
  }
}

// Opens address in a fresh tab, lets only the server's own requests through
// and waits until readyExpression holds; returns the recorder's calls and
// dropped calls, and then what afterwards, a script whose promise is awaited,
// gives.
async function recordInChromium(browser, address, readyExpression, afterwards) {
  const origin = new URL(address).origin;
  const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
  const blocked = [];
  browser.listeners.push((message) => {
    if (message.sessionId !== sessionId || message.method !== 'Fetch.requestPaused') return;
    const request = message.params;
    if (new URL(request.request.url).origin === origin) {
      browser.send('Fetch.continueRequest', { requestId: request.requestId }, sessionId).catch(() => {});
    } else {
      // An aborted navigation leaves the page where it is, like a link the
      // host hands to the desktop.
      blocked.push(request.request.url);
      browser.send('Fetch.failRequest', { requestId: request.requestId, errorReason: 'Aborted' }, sessionId).catch(() => {});
    }
  });
  await browser.send('Fetch.enable', { patterns: [{ urlPattern: '*' }] }, sessionId);
  await browser.send('Page.navigate', { url: address }, sessionId);
  const deadline = Date.now() + RUN_TIMEOUT_MS;
  for (;;) {
    const { result } = await browser.send('Runtime.evaluate', {
      expression: 'typeof bridgeRecorder !== "undefined" && (' + readyExpression + ')', returnByValue: true
    }, sessionId);
    if (result.value === true) break;
    if (Date.now() > deadline) throw new Error('the page in Chromium never got ready: ' + readyExpression);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const { result } = await browser.send('Runtime.evaluate', {
    expression: 'JSON.stringify({ calls: bridgeRecorder.calls, dropped: bridgeRecorder.dropped,' +
      ' answers: typeof answers === "undefined" ? null : answers })',
    returnByValue: true
  }, sessionId);
  let after = null;
  if (afterwards) {
    const answer = await browser.send('Runtime.evaluate', {
      expression: afterwards, awaitPromise: true, returnByValue: true
    }, sessionId);
    if (answer.exceptionDetails) throw new Error('afterwards: ' + JSON.stringify(answer.exceptionDetails));
    after = answer.result.value;
  }
  await browser.send('Target.closeTarget', { targetId });
  return Object.assign(JSON.parse(result.value), { blocked, after });
}

// What a page author does with the recorder once the flow is over: set the
// lesson, have the page refreshed as the host would, raise the alert that
// the host sends for bad slide data.
const AUTHOR_STEPS = `(async function () {
  var $ = function (id) { return document.getElementById(id).textContent; };
  bridgeRecorder.lesson = { identity: '2', sid: '18446744073709551615' };
  bridgeRecorder.runPageFunction('refresh');
  for (var waited = 0; $('identity') !== 'Teacher' && waited < ${RUN_TIMEOUT_MS}; waited += 50)
    await new Promise(function (resolve) { setTimeout(resolve, 50); });
  bridgeRecorder.alertSystem("alertSystem('ppt data error!')");
  return { identity: $('identity'), school: $('school'), alert: $('alertText'),
           lastCall: bridgeRecorder.calls[bridgeRecorder.calls.length - 1].method };
})()`;

function traced(calls) {
  return calls.filter((call) => !UNTRACED.includes(call.method));
}

async function main() {
  const server = await startServer();
  const base = 'http://127.0.0.1:' + server.address().port;
  const browser = new Browser();
  let failed = false;
  const check = (name, body) => {
    try {
      body();
      console.log('PASS   ' + name);
    } catch (error) {
      failed = true;
      console.log('FAIL!  ' + name + '\n' + error.message);
    }
  };
  try {
    // The built-in page's autoplay flow.
    const hostOutput = await runHost(base + '/index.html?autoplay=all', 'autoplay-done');
    const fromHost = hostCalls(hostOutput);
    // The address the core engine gave the user's own disk.
    const pageEvent = hostOutput.split('\n').filter((line) => line.startsWith('{"event":"pageUrl"'))
      .map((line) => JSON.parse(line)).find((event) => event.args[0] === 4 && event.args[3] === '0');
    assert.ok(pageEvent, 'the host asked for no page of the own disk:\n' + hostOutput);
    const recorded = await recordInChromium(browser, pageEvent.url,
      'bridgeRecorder.calls.some(function (call) { return call.method === "getSaveInfo"; })',
      AUTHOR_STEPS);
    check('autoplay: the recorder records what the host receives', () => {
      assert.ok(fromHost.length > 0, 'the host received no call: the recorder did not stand aside');
      assert.deepStrictEqual(traced(recorded.calls), fromHost);
    });
    check('autoplay: the untraced calls come where the page makes them', () => {
      const methods = recorded.calls.map((call) => call.method);
      assert.strictEqual(methods[0], 'lessonInfo');
      assert.deepStrictEqual(methods.slice(-3), ['lessonInfo', 'selectEdbSavePath', 'getSaveInfo']);
      assert.deepStrictEqual(recorded.dropped, []);
    });
    check('autoplay: the page shows the lesson and the alert the author gives the recorder', () => {
      // The host sent the alert for the damaged deck; the page logged it.
      assert.ok(hostOutput.includes('"message":"alert: ppt data error!"'), hostOutput);
      assert.deepStrictEqual(recorded.after, {
        identity: 'Teacher', school: 'School 18446744073709551615',
        alert: 'The classroom could not open this file: ppt data error!', lastCall: 'lessonInfo'
      });
    });
    check('autoplay: the link to another site left neither the host nor the browser page', () => {
      assert.ok(hostOutput.includes('{"event":"openUrl","url":"https://www.example.org/classroom/about",'));
      assert.ok(recorded.blocked.includes('https://www.example.org/classroom/about'), recorded.blocked.join('\n'));
    });

    // Values of every kind, converted for each parameter type.
    const conversions = base + '/fixtures/conversions.html';
    const conversionsOutput = await runHost(conversions, 'conversions-done');
    const convertedInHost = hostCalls(conversionsOutput);
    const answersInHost = conversionsOutput.split('\n').filter((line) => line.startsWith('{"event":"console"'))
      .map((line) => JSON.parse(line).message).find((message) => message.startsWith('answers '));
    const convertedInBrowser = await recordInChromium(browser, conversions + '?type=4',
      'document.title === "conversions-done"');
    check('conversions: the recorder converts and drops as the host does', () => {
      assert.ok(convertedInHost.length > 0, 'the host received no call');
      assert.deepStrictEqual(traced(convertedInBrowser.calls), convertedInHost);
    });
    check('conversions: the answers are the host\'s, in the same order', () => {
      assert.ok(answersInHost, 'the page in the host wrote no answers:\n' + conversionsOutput);
      assert.deepStrictEqual(convertedInBrowser.answers, JSON.parse(answersInHost.slice('answers '.length)));
    });
    check('conversions: every dropped call says why', () => {
      assert.ok(convertedInBrowser.dropped.length > 0);
      convertedInBrowser.dropped.forEach((call) => assert.match(call.reason, /argument/));
    });
  } finally {
    await browser.close();
    server.close();
  }
  if (failed) {
    console.log('Chromium said:\n' + browser.stderr);
    process.exit(1);
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
