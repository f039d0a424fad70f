// Figures of the board view, each beside its floor measured in the same run
// ("name value unit floor F ratio R"; R above 1: more than the floor):
// - change_to_screen_ms (p50, p99): from the page asking for an LED's new
//   colour to the frame that shows it, pushed back on the WebSocket; floor:
//   the same page's round trip for a command that changes nothing, up to the
//   next frame.
// - console_change_to_screen_ms (p50, p99): the same for an LED set on the
//   console, which the page sees through the state read every 20 ms; same floor.
// - cpu_percent and rss_kib of the board program with the page closed and
//   open; floor: the same board without --web and --shell.
// - page_transferred_bytes: what the browser received for the page, its
//   script and its style; floor: the three files' own bytes.
// Usage: node bench/board_view_bench.mjs BOARD_PROGRAM [SECONDS_PER_WINDOW]
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Board, launchBrowser, loadPuppeteerOrSkip, openPage } from '../Tests/posix-board/web/board_session.mjs';

const [program, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText ?? 5);
const changes = 100;
const puppeteer = await loadPuppeteerOrSkip();
const ticksPerSecond = 100;

function usage(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  const rss = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1];
  return { cpuSeconds: (Number(fields[11]) + Number(fields[12])) / ticksPerSecond, rssKib: Number(rss) };
}

async function window(pid) {
  const before = usage(pid);
  const started = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = usage(pid);
  const wall = Number(process.hrtime.bigint() - started) / 1e9;
  return { cpuPercent: (100 * (after.cpuSeconds - before.cpuSeconds)) / wall, rssKib: after.rssKib };
}

function print(name, value, unit, floor) {
  const ratio = floor > 0 ? (value / floor).toFixed(2) : 'n/a';
  console.log(`${name} ${value.toFixed(2)} ${unit} floor ${floor.toFixed(2)} ratio ${ratio}`);
}

const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(q * values.length))];

// The floor: the board without its view.
const plain = new Board(program, ['--seconds', String(seconds + 3)]);
await new Promise((resolve) => setTimeout(resolve, 1000));
const floorWindow = await window(plain.child.pid);
plain.child.kill('SIGINT');
await plain.exited;

const board = new Board(program);
const address = await board.address();
await board.type('stop board-demo', /stopped board-demo\n/);
await board.type('log error', /log level error\n/);
const closedWindow = await window(board.child.pid);

const browser = await launchBrowser(puppeteer);
const page = await browser.newPage();
const client = await page.createCDPSession();
await client.send('Network.enable');
let transferred = 0;
client.on('Network.loadingFinished', (event) => { transferred += event.encodedDataLength; });
await page.goto(address, { waitUntil: 'load' });
await page.waitForSelector('#connection.live');
await page.waitForSelector('#leds [data-name="led-gpio"]');
// The page, its script and its style (the commands sent below are not part of it).
const pageBytes = transferred;
const assetsDirectory = join(dirname(fileURLToPath(import.meta.url)), '../Boards/posix-sim/program/web');
const assetBytes = readdirSync(assetsDirectory).reduce((sum, name) => sum + readFileSync(join(assetsDirectory, name)).length, 0);

const timings = await page.evaluate(async (count) => {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const shown = (rgb) => new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (document.querySelector('#leds [data-name="led-gpio"]')?.dataset.rgb === rgb) { observer.disconnect(); resolve(); }
    });
    observer.observe(document.getElementById('leds'), { subtree: true, childList: true, attributes: true });
  });
  const changes = [];
  const floors = [];
  for (let index = 0; index < count; index++) {
    const rgb = [index % 256, (7 * index) % 256, 255 - (index % 256)];
    const seen = shown(rgb.join(','));
    const started = performance.now();
    await window.boardRun(`led led-gpio ${rgb.join(' ')}`);
    await seen;
    await frame();
    changes.push(performance.now() - started);
    const floorStarted = performance.now();
    await window.boardRun('help');
    await frame();
    floors.push(performance.now() - floorStarted);
  }
  return { changes, floors };
}, changes);

// A change made by the other face: an LED set on the console, seen on the
// page through the state the board reads every 20 ms (wall clock of both).
await page.evaluate(() => {
  window.shownAt = {};
  new MutationObserver(() => {
    const rgb = document.querySelector('#leds [data-name="led-pwm"]')?.dataset.rgb;
    if (rgb && !(rgb in window.shownAt)) requestAnimationFrame(() => { window.shownAt[rgb] = Date.now(); });
  }).observe(document.getElementById('leds'), { subtree: true, childList: true, attributes: true });
});
const consoleChanges = [];
for (let index = 0; index < 50; index++) {
  const rgb = [index + 1, 2 * index + 1, 3];
  const started = Date.now();
  await board.type(`led led-pwm ${rgb.join(' ')}`);
  await page.waitForFunction((key) => key in window.shownAt, { timeout: 10000 }, rgb.join(','));
  consoleChanges.push((await page.evaluate((key) => window.shownAt[key], rgb.join(','))) - started);
}

const openWindow = await window(board.child.pid);
await browser.close();
await board.end();

print('change_to_screen_p50_ms', quantile(timings.changes, 0.5), 'ms', quantile(timings.floors, 0.5));
print('change_to_screen_p99_ms', quantile(timings.changes, 0.99), 'ms', quantile(timings.floors, 0.99));
print('console_change_to_screen_p50_ms', quantile(consoleChanges, 0.5), 'ms', quantile(timings.floors, 0.5));
print('console_change_to_screen_p99_ms', quantile(consoleChanges, 0.99), 'ms', quantile(timings.floors, 0.99));
print('cpu_percent_page_closed', closedWindow.cpuPercent, '%', floorWindow.cpuPercent);
print('cpu_percent_page_open', openWindow.cpuPercent, '%', floorWindow.cpuPercent);
print('rss_kib_page_closed', closedWindow.rssKib, 'KiB', floorWindow.rssKib);
print('rss_kib_page_open', openWindow.rssKib, 'KiB', floorWindow.rssKib);
print('page_transferred_bytes', pageBytes, 'B', assetBytes);
