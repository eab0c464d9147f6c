// Opens the page in headless Chromium and reports, as JSON on standard
// output, what it shows: the message it gives when it cannot play, how long
// the first picture took, the terminal's cells, colours and cursor at each
// of the given times of the show, how the 80 by 25 cells fill the window,
// and what "full screen" and "play again" do.
//
//     node read-page.mjs <page.html> [<seconds> ...]
//
// Chromium is TMORPH_CHROMIUM, or else chromium (or chromium-browser) from
// PATH.

import {accessSync, constants, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {delimiter, join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';

import puppeteer from 'puppeteer-core';

const limit = 30_000;  // milliseconds for anything the page is waited for
const windowSizes = [{width: 1600, height: 900}, {width: 700, height: 1000}];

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

async function readPage(page, times) {
  const report = {message: null, firstPictureMilliseconds: null, pictures: [], placements: []};
  await page.goto(pathToFileURL(resolve(process.argv[2])).href, {waitUntil: 'load'});
  await page.waitForFunction(settled, {timeout: limit, polling: 'raf'});
  report.message = await page.evaluate(() => {
    const message = document.getElementById('message');
    return message.hidden ? null : message.textContent;
  });
  if (report.message !== null) return report;
  Object.assign(report, await page.evaluate(() => ({
    firstPictureMilliseconds: performance.now(),
    openingFirstRow: document.querySelector('.xterm-rows > div').textContent.replace(/\u00a0/g, ' '),
    openingPlayAgainShown: !document.getElementById('again').hidden,
  })));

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
                          playAgainShown: await page.$eval('#again', (b) => !b.hidden)});
  }
  report.fullScreen = await fullScreenRoundTrip(page);
  if (report.pictures.at(-1)?.playAgainShown) {
    await page.click('#again');
    await page.waitForFunction(settled, {timeout: limit, polling: 'raf'});
    report.afterPlayAgain = await page.evaluate(() => ({
      firstRow: document.querySelector('.xterm-rows > div').textContent.replace(/\u00a0/g, ' '),
      playAgainShown: !document.getElementById('again').hidden,
    }));
  }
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
