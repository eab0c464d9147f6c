// Opens the page in headless Chromium and reports, as JSON on standard
// output, what it shows: the message it gives when it cannot play, how long
// the first picture took, the terminal's cells, colours, cursor and pixels
// at each of the given times of the show, how the 80 by 25 cells fill the
// window and a phone's screen, what "full screen" and "play again" do, where
// the keyboard goes, what a screen reader finds (Chromium's accessibility
// tree), when the page writes each part of the recording, and what it asks
// of a web server that serves its folder.
//
// The page first plays on the browser's own clock; then it is opened again
// with a clock of the reader's (window.tmorphClock), which moves the time on
// from one of the page's timers to the next, so that the page's whole
// timeline is read without waiting for it.
//
//     node read-page.mjs <page.html> [<seconds> ...]
//
// Chromium is TMORPH_CHROMIUM, or else chromium (or chromium-browser) from
// PATH.

import {accessSync, constants, mkdtempSync, rmSync} from 'node:fs';
import {readFile} from 'node:fs/promises';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {delimiter, dirname, join, normalize, resolve, sep} from 'node:path';
import {pathToFileURL} from 'node:url';

import puppeteer from 'puppeteer-core';

const limit = 30_000;  // milliseconds for anything the page is waited for
const windowSizes = [{width: 1600, height: 900}, {width: 700, height: 1000}];
// A phone held upright, and turned sideways.
const phoneSizes = [
  {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3},
  {width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3},
];
// More timers than this in one run of the show is a page that keeps waking
// without getting on.
const timerLimit = 100_000;
// The reader's clock when the page opens, in milliseconds: as on the
// browser's, not zero.
const openedAt = 1_000;

function chromium() {
  if (process.env.TMORPH_CHROMIUM) return process.env.TMORPH_CHROMIUM;
  for (const directory of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(directory, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no chromium found on PATH; set TMORPH_CHROMIUM');
}

function browserFlags(profile) {
  const flags = [
    '--headless',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root; nobody else needs it off.
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  return flags;
}

// In the page, before its scripts: a clock that stands still until the
// reader moves it on, and a log of what the page writes to its terminal,
// with the clock's time of each write.
function installReadersClock(timerLimit, openedAt) {
  let time = openedAt;
  let handles = 0;
  let timers = [];
  const writes = [];
  window.tmorphClock = {
    now: () => time,
    after(milliseconds, action) {
      timers.push({due: time + Math.max(0, milliseconds), handle: ++handles, action});
      return handles;
    },
    cancel(handle) {
      timers = timers.filter((timer) => timer.handle !== handle);
    },
  };
  window.tmorphReader = {
    writes,
    setTime(milliseconds) {
      time = milliseconds;
    },
    // Fires the timers in the order they fall due, each at its own time,
    // until none is left, or until too many have fired (the page is stuck:
    // the rest are dropped); tells the time at which "Play again" showed.
    runToEnd() {
      let fired = 0;
      let againShownAt = null;
      while (timers.length > 0) {
        if (++fired > timerLimit) {
          timers = [];
          return {againShownAt, stuck: true};
        }
        timers.sort((a, b) => a.due - b.due || a.handle - b.handle);
        const timer = timers.shift();
        time = Math.max(time, timer.due);
        timer.action();
        if (againShownAt === null && !document.getElementById('again').hidden) againShownAt = time;
      }
      return {againShownAt, stuck: false};
    },
  };
  // xterm.js sets window.Terminal as it loads: its writes are logged from
  // the first one on.
  let terminalClass;
  Object.defineProperty(window, 'Terminal', {
    configurable: true,
    get: () => terminalClass,
    set(value) {
      const write = value.prototype.write;
      value.prototype.write = function (data, callback) {
        writes.push({at: time, data: String(data)});
        return write.call(this, data, callback);
      };
      terminalClass = value;
    },
  });
}

// In the page: the first row of cells drawn on the screen, or the message
// shown instead.
function settled() {
  const message = document.getElementById('message');
  if (message && !message.hidden) return true;
  const row = document.querySelector('.xterm-rows > div');
  return row !== null && row.textContent.trim() !== '';
}

// In the page: the terminal's buffer and what the page draws of it.
function picture() {
  const terminal = window.tmorphShow.terminal;
  const buffer = terminal.buffer.active;
  const colour = (cell, ground) => {
    if (ground === 'fg') {
      if (cell.isFgDefault()) return -1;
      return cell.isFgRGB() ? 0x1000000 + cell.getFgColor() : cell.getFgColor();
    }
    if (cell.isBgDefault()) return -1;
    return cell.isBgRGB() ? 0x1000000 + cell.getBgColor() : cell.getBgColor();
  };
  const characters = [];
  const foreground = [];
  const background = [];
  for (let y = 0; y < terminal.rows; ++y) {
    const line = buffer.getLine(buffer.viewportY + y);
    const rowCharacters = [];
    const rowForeground = [];
    const rowBackground = [];
    for (let x = 0; x < terminal.cols; ++x) {
      const cell = line.getCell(x);
      rowCharacters.push(cell.getChars() === '' ? 0x20 : cell.getChars().codePointAt(0));
      rowForeground.push(colour(cell, 'fg'));
      rowBackground.push(colour(cell, 'bg'));
    }
    characters.push(rowCharacters);
    foreground.push(rowForeground);
    background.push(rowBackground);
  }
  const drawnRows = [...document.querySelectorAll('.xterm-rows > div')].map(
      (row) => row.textContent.replace(/\u00a0/g, ' '));
  const cursor = document.querySelector('.xterm-rows .xterm-cursor');
  const firstCell = document.querySelector('.xterm-rows > div > span');
  const style = firstCell ? getComputedStyle(firstCell) : null;
  return {
    characters,
    foreground,
    background,
    drawnRows,
    cursor: {
      row: buffer.cursorY + 1,
      column: buffer.cursorX + 1,
      visible: cursor !== null,
      drawnRow: cursor ? [...document.querySelectorAll('.xterm-rows > div')].indexOf(
          cursor.parentElement) + 1 : 0,
    },
    firstCellColours: style ? {color: style.color, background: style.backgroundColor} : null,
  };
}

// In the page: where the screen stands in the window.
function placement() {
  const screen = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
  const stage = document.getElementById('stage').getBoundingClientRect();
  return {
    screen: {left: screen.left, top: screen.top, width: screen.width, height: screen.height},
    stage: {left: stage.left, top: stage.top, width: stage.width, height: stage.height},
  };
}

// Whether the page takes the whole screen at a click on "Full screen" and
// leaves it again at the F key, with the button saying what it will do.
async function fullScreenRoundTrip(page) {
  const state = () => page.evaluate(() => ({
    fullScreen: document.fullscreenElement !== null,
    button: document.getElementById('full').textContent,
  }));
  const reached = async (wanted) => {
    try {
      await page.waitForFunction((want) => (document.fullscreenElement !== null) === want,
                                 {timeout: 5_000}, wanted);
    } catch {
      // reported as it stands
    }
    // The page hears of the change in the next frame's rendering steps.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
    return state();
  };
  const before = await state();
  await page.click('#full');
  const inside = await reached(true);
  await page.keyboard.press('f');
  const after = await reached(false);
  return {before, inside, after};
}

function drawnText() {
  return [...document.querySelectorAll('.xterm-rows > div')].map((row) => row.textContent).join('\n');
}

// On the browser's clock: the first picture, and whether the show goes on
// from there by itself.
async function readOpening(page, url, report) {
  await page.goto(url, {waitUntil: 'load'});
  await page.waitForFunction(settled, {timeout: limit, polling: 'raf'});
  report.message = await page.evaluate(() => {
    const message = document.getElementById('message');
    return message.hidden ? null : message.textContent;
  });
  if (report.message !== null) return;
  Object.assign(report, await page.evaluate(() => ({
    firstPictureMilliseconds: performance.now(),
    openingFirstRow: document.querySelector('.xterm-rows > div').textContent.replace(/\u00a0/g, ' '),
    openingPlayAgainShown: !document.getElementById('again').hidden,
  })));
  const opening = await page.evaluate(drawnText);
  try {
    await page.waitForFunction(
        (first) => [...document.querySelectorAll('.xterm-rows > div')]
                       .map((row) => row.textContent).join('\n') !== first,
        {timeout: limit, polling: 'raf'}, opening);
    report.playsOnByItself = true;
  } catch {
    report.playsOnByItself = false;
  }
}

// In the page: what has the focus, by the control's id; the terminal's own
// elements inside the picture are "terminal".
function focused() {
  const active = document.activeElement;
  if (active === null || active === document.body) return 'body';
  if (active.id !== 'screen' && active.closest('#screen')) return 'terminal';
  return active.id || active.tagName.toLowerCase();
}

// The node of Chromium's accessibility tree that has the focus, as a screen
// reader meets it: its role and name.
async function focusedNode(page) {
  const find = (node) => {
    if (node.focused) return {role: node.role, name: node.name};
    for (const child of node.children ?? []) {
      const found = find(child);
      if (found) return found;
    }
    return null;
  };
  return find(await page.accessibility.snapshot());
}

async function press(page, key, shift = false) {
  if (shift) await page.keyboard.down('Shift');
  await page.keyboard.press(key);
  if (shift) await page.keyboard.up('Shift');
}

// Whether the page is in full screen once it has heard of the change (or
// not, after a while).
async function fullScreenReached(page, wanted) {
  try {
    await page.waitForFunction((want) => (document.fullscreenElement !== null) === want,
                               {timeout: 5_000}, wanted);
  } catch {
    // reported as it stands
  }
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
  return page.evaluate(() => document.fullscreenElement !== null);
}

// Each key in turn, with the control that has the focus after it.
async function focusPath(page, keys) {
  const path = [];
  for (const key of keys) {
    await press(page, 'Tab', key === 'Shift+Tab');
    path.push(await page.evaluate(focused));
  }
  return path;
}

// While the show plays ("Play again" hidden): the focus after a click on
// the picture, F pressed there, Tab and Shift-Tab through the controls,
// Enter and Space on "Full screen" and on the link.
async function keyboardWhilePlaying(page) {
  const result = {atTheStart: await page.evaluate(focused)};
  await page.evaluate(() => {
    window.linkFollowed = 0;
    document.addEventListener('click', (event) => {
      if (event.target.closest?.('#download')) {
        event.preventDefault();  // no download, only the count
        window.linkFollowed += 1;
      }
    }, true);
  });
  await page.click('#screen');
  result.afterClickOnTerminal = await page.evaluate(focused);
  await press(page, 'f');
  result.fOnTerminal = await fullScreenReached(page, true);
  await press(page, 'f');
  result.fAgainOnTerminal = await fullScreenReached(page, false);
  result.tabs = await focusPath(page, ['Tab', 'Tab', 'Shift+Tab', 'Tab']);
  await press(page, 'f');
  result.fOnLink = await fullScreenReached(page, true);
  await press(page, 'f');
  result.fAgainOnLink = await fullScreenReached(page, false);
  // With Shift (or Caps Lock) the key is a capital F.
  await press(page, 'F', true);
  result.capitalFOnLink = await fullScreenReached(page, true);
  await press(page, 'F', true);
  result.capitalFAgainOnLink = await fullScreenReached(page, false);
  await press(page, 'Enter');
  await press(page, ' ');
  result.linkFollowed = await page.evaluate(() => window.linkFollowed);
  await page.focus('#full');
  await press(page, 'Enter');
  result.enterOnFullScreen = await fullScreenReached(page, true);
  await press(page, ' ');
  result.spaceOnFullScreen = await fullScreenReached(page, false);
  await page.evaluate(() => document.activeElement?.blur());
  return result;
}

// At the end ("Play again" shown): Tab and Shift-Tab on from a click on
// the picture, once the focus that "Play again" gave it has gone.
async function keyboardAtTheEnd(page) {
  await page.evaluate(() => document.activeElement?.blur());
  await page.click('#screen');
  return {
    afterClickOnTerminal: await page.evaluate(focused),
    tabs: await focusPath(page, ['Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']),
  };
}

// On the reader's clock: the show as the page plays it from the start, then
// again after Enter on "Play again", each write at its time from that
// play's start; and the first write after Space on "Play again".
async function readTimeline(page) {
  const run = (startedAt) => page.evaluate((start) => {
    const {againShownAt, stuck} = window.tmorphReader.runToEnd();
    const writes = window.tmorphReader.writes.splice(0).map(
        (write) => ({at: write.at - start, data: write.data}));
    return {writes, stuck, againShownAt: againShownAt === null ? null : againShownAt - start};
  }, startedAt);
  const replayAt = async (time, key) => {
    await page.evaluate((at) => window.tmorphReader.setTime(at), time);
    await page.focus('#again');
    await press(page, key);
  };
  // Where the focus goes as "Play again" goes, and where Tab takes it from
  // there.
  const focusAfterPlayAgain = async (tab) => {
    const focus = {control: await page.evaluate(focused), node: await focusedNode(page)};
    if (tab) {
      await press(page, 'Tab');
      focus.afterTab = await page.evaluate(focused);
    }
    return focus;
  };
  const timeline = {first: await run(openedAt)};
  const replayStart = 600_000;
  await replayAt(replayStart, 'Enter');
  timeline.focusAfterEnter = await focusAfterPlayAgain(true);
  timeline.replay = await run(replayStart);
  const thirdStart = 1_200_000;
  await replayAt(thirdStart, ' ');
  timeline.focusAfterSpace = await focusAfterPlayAgain(false);
  timeline.afterSpace = await page.evaluate((start) => ({
    firstWrite: window.tmorphReader.writes.map((w) => ({at: w.at - start, data: w.data}))[0] ?? null,
    playAgainShown: !document.getElementById('again').hidden,
  }), thirdStart);
  await run(thirdStart);
  return timeline;
}

// The colours the page shows, read back from a screenshot of it: the centre
// of every cell of row 25, and of the cursor's cell its centre and the
// brightest pixel near its top and near its bottom edge. Animations (the cursor's blink)
// stand at their start meanwhile.
async function pixelsOf(page) {
  await page.evaluate(() => {
    for (const animation of document.getAnimations()) {
      animation.pause();
      animation.currentTime = 0;
    }
  });
  const png = await page.screenshot({encoding: 'base64'});
  const pixels = await page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const at = (x, y) => {
      const [r, g, b] = context.getImageData(Math.floor(x), Math.floor(y), 1, 1).data;
      return [r, g, b];
    };
    const screen = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
    const terminal = window.tmorphShow.terminal;
    const width = screen.width / terminal.cols;
    const height = screen.height / terminal.rows;
    const centre = (row, column) =>
        at(screen.left + (column - 0.5) * width, screen.top + (row - 0.5) * height);
    const row25 = [];
    for (let column = 1; column <= terminal.cols; ++column) row25.push(centre(25, column));
    const buffer = terminal.buffer.active;
    const cursorRow = buffer.cursorY + 1;
    const cursorColumn = buffer.cursorX + 1;
    // The brightest pixel down the middle of the cell's column, from y
    // over a quarter of the cell's height.
    const brightest = (from) => {
      let found = [0, 0, 0];
      for (let y = from; y < from + height / 4; y += 1) {
        const pixel = at(screen.left + (cursorColumn - 0.5) * width, y);
        if (pixel[0] + pixel[1] + pixel[2] > found[0] + found[1] + found[2]) found = pixel;
      }
      return found;
    };
    const top = screen.top + (cursorRow - 1) * height;
    const topBrightest = brightest(top);
    const bottomBrightest = brightest(top + height * 3 / 4);
    const cursorElement = document.querySelector('.xterm-rows .xterm-cursor');
    return {
      row25,
      cursorCell: {centre: centre(cursorRow, cursorColumn), topBrightest, bottomBrightest},
      cursorClasses: cursorElement ? [...cursorElement.classList] : [],
      cursorAnimation: cursorElement ? getComputedStyle(cursorElement).animationName : 'none',
    };
  }, png);
  await page.evaluate(() => {
    for (const animation of document.getAnimations()) animation.play();
  });
  return pixels;
}

// On a phone held upright and turned sideways: the notice to turn it, how
// high a row of the show is, and what could stop a pinch zoom.
async function readPhone(page) {
  const readings = [];
  for (const size of phoneSizes) {
    await page.setViewport(size);
    await page.waitForFunction((width, height) => innerWidth === width && innerHeight === height,
                               {timeout: limit}, size.width, size.height);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
    readings.push({window: {width: size.width, height: size.height}, ...await page.evaluate(() => {
      const turn = document.getElementById('turn');
      const turnStyle = turn ? getComputedStyle(turn) : null;
      const screen = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
      const viewport = document.querySelector('meta[name="viewport"]');
      return {
        turnShown: turn !== null && turnStyle.display !== 'none' &&
                   turn.getBoundingClientRect().height > 0,
        turnText: turn ? turn.textContent : '',
        turnFontSize: turnStyle ? parseFloat(turnStyle.fontSize) : 0,
        rowHeight: screen.height / window.tmorphShow.terminal.rows,
        viewport: viewport ? viewport.content : '',
        touchActions: ['html', 'body', '#stage', '#screen', '#screen .xterm-screen'].map(
            (selector) => getComputedStyle(document.querySelector(selector)).touchAction),
      };
    })});
  }
  return readings;
}

// The page's folder served on the loopback interface, as any web server
// would serve it: every request answered from the folder, or 404.
async function servePage(folder) {
  const root = resolve(folder) + sep;
  const server = createServer(async (request, response) => {
    const path = normalize(join(root, decodeURIComponent(new URL(request.url, 'http://host').pathname)));
    try {
      if (!path.startsWith(root)) throw new Error('outside the folder');
      const body = await readFile(path);
      response.writeHead(200);
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end('not found');
    }
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  return server;
}

// The page from a web server, from its opening to its first picture: every
// response and failed request, and the icon it declares, with whether that
// decodes as an image.
async function readServed(browser, file) {
  const server = await servePage(dirname(resolve(file)));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const page = await browser.newPage();
  const served = {origin, responses: [], failures: []};
  page.on('response', (response) => served.responses.push({url: response.url(), status: response.status()}));
  page.on('requestfailed', (request) => served.failures.push(request.url()));
  try {
    await page.goto(`${origin}/index.html`, {waitUntil: 'load'});
    await page.waitForFunction(settled, {timeout: limit, polling: 'raf'});
    served.icon = await page.evaluate(async () => {
      const link = document.querySelector('link[rel~="icon"]');
      if (link === null) return null;
      const image = new Image();
      image.src = link.href;
      const decodes = await image.decode().then(() => true, () => false);
      return {href: link.href, decodes};
    });
  } finally {
    await page.close();
    server.close();
  }
  return served;
}

async function readPage(page, times) {
  const report = {message: null, firstPictureMilliseconds: null, pictures: [], placements: []};
  const url = pathToFileURL(resolve(process.argv[2])).href;
  await readOpening(page, url, report);
  if (report.message !== null) return report;

  await page.evaluateOnNewDocument(installReadersClock, timerLimit, openedAt);
  await page.goto(url, {waitUntil: 'load'});
  // On the reader's clock, nothing need be drawn yet: the page has started
  // once it has handed its terminal over.
  await page.waitForFunction(() => window.tmorphShow !== undefined, {timeout: limit});
  report.accessibility = await page.accessibility.snapshot();
  report.keyboardAtTheStart = await keyboardWhilePlaying(page);
  report.timeline = await readTimeline(page);

  for (const size of windowSizes) {
    await page.setViewport(size);
    // The resize event comes in the frame's rendering steps, before its
    // animation frame callbacks.
    await page.waitForFunction((width, height) => innerWidth === width && innerHeight === height,
                               {timeout: limit}, size.width, size.height);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
    report.placements.push({window: size, ...await page.evaluate(placement)});
  }
  for (const seconds of times) {
    await page.evaluate((at) => window.tmorphShow.showAt(at), seconds);
    report.pictures.push({at: seconds, ...await page.evaluate(picture),
                          playAgainShown: await page.$eval('#again', (b) => !b.hidden),
                          pixels: await pixelsOf(page)});
  }
  report.keyboardAtTheEnd = await keyboardAtTheEnd(page);
  report.fullScreen = await fullScreenRoundTrip(page);
  if (report.pictures.at(-1)?.playAgainShown) {
    await page.click('#again');
    try {
      await page.waitForFunction(settled, {timeout: 5_000, polling: 'raf'});
    } catch {
      // reported as it stands
    }
    report.afterPlayAgain = await page.evaluate(() => ({
      firstRow: document.querySelector('.xterm-rows > div').textContent.replace(/\u00a0/g, ' '),
      playAgainShown: !document.getElementById('again').hidden,
    }));
  }
  report.phone = await readPhone(page);
  return report;
}

async function main() {
  if (process.argv.length < 3) {
    console.error('usage: node read-page.mjs <page.html> [<seconds> ...]');
    process.exit(2);
  }
  const times = process.argv.slice(3).map(Number);
  const profile = mkdtempSync(join(tmpdir(), 'tmorph-page-'));
  const browser = await puppeteer.launch({
    executablePath: chromium(),
    headless: true,
    args: browserFlags(profile),
    defaultViewport: windowSizes[0],
    protocolTimeout: limit,
  });
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    const report = await readPage(page, times);
    report.scriptErrors = errors;
    if (report.message === null) report.served = await readServed(browser, process.argv[2]);
    process.stdout.write(JSON.stringify(report) + '\n');
  } finally {
    await browser.close();
    rmSync(profile, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(`read-page: ${error.stack ?? error}`);
  process.exit(1);
});
