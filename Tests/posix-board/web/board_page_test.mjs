// The board view's page in headless Chromium against a running board: every
// device is drawn, an LED set from the console changes colour on the page,
// an input pin held on the page reaches the GPIO driver, a Wi-Fi scan from
// the page lists the networks, and a service started from the page runs.
// Usage: node board_page_test.mjs BOARD_PROGRAM [SCREENSHOT.png]
import assert from 'node:assert/strict';
import { Board, deviceNames, launchBrowser, loadPuppeteerOrSkip, openPage } from './board_session.mjs';

const [program, screenshot] = process.argv.slice(2);
const puppeteer = await loadPuppeteerOrSkip();
const board = new Board(program);
const browser = await launchBrowser(puppeteer);
let failed = false;

async function check(name, body) {
  try {
    await body();
    console.log(`ok - ${name}`);
  } catch (error) {
    failed = true;
    console.log(`not ok - ${name}\n${error.stack}`);
  }
}

const attribute = (page, selector, name) => page.$eval(selector, (node, key) => node.getAttribute(key), name);
const waitForAttribute = (page, selector, name, value) => page.waitForFunction(
  (css, key, wanted) => document.querySelector(css)?.getAttribute(key) === wanted, { timeout: 10000 }, selector, name, value);

try {
  const page = await openPage(browser, await board.address());

  await check('every device of the registry is drawn with its type, driver and state', async () => {
    const expected = deviceNames(program);
    assert.ok(expected.length >= 10, `the board lists ${expected.length} devices`);
    await page.waitForFunction((count) => document.querySelectorAll('#devices li').length >= count, { timeout: 10000 }, expected.length);
    const drawn = await page.$$eval('#devices li', (items) => items.map((item) => ({
      name: item.dataset.name, state: item.querySelector(':scope > .started, :scope > .stopped')?.textContent })));
    assert.deepEqual(drawn.map((item) => item.name).sort(), [...expected].sort());
    assert.ok(drawn.every((item) => item.state === 'started'));
    // The tree nests a device under its parent.
    assert.equal(await page.$eval('#devices li[data-name="gpio0"] li[data-name="led-gpio"] .type', (node) => node.textContent), 'rgb_led');
  });

  await check('the page\'s console offers the board\'s commands and runs them', async () => {
    const offered = await page.$$eval('#commands option', (options) => options.map((option) => option.value));
    assert.ok(['led', 'gpio', 'wifi', 'start', 'stop', 'log', 'exit'].every((name) => offered.includes(name)), offered.join(' '));
    await page.type('#console-input', 'led led-pwm 300 0 0');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /usage: led NAME R G B/.test(document.getElementById('console-output').textContent), { timeout: 10000 });
    assert.equal(await page.$eval('#console-output', (node) => node.classList.contains('error')), true);
    // Closes the box's list of suggestions, which would take the next clicks.
    await page.keyboard.press('Escape');
    await page.$eval('#console-input', (node) => node.blur());
  });

  await check('a service stopped from the console shows as stopped', async () => {
    await board.type('stop board-demo', /stopped board-demo\n/);
    await waitForAttribute(page, '#services tr[data-id="board-demo"]', 'data-state', 'stopped');
  });

  await check('an LED set from the console changes colour on the page', async () => {
    await board.type('led led-gpio 10 200 30', /led-gpio colour \(10, 200, 30\)\n/);
    await waitForAttribute(page, '#leds [data-name="led-gpio"]', 'data-rgb', '10,200,30');
    const colour = await page.$eval('#leds [data-name="led-gpio"] .led', (node) => getComputedStyle(node).backgroundColor);
    assert.equal(colour, 'rgb(10, 200, 30)');
    // The GPIO LED's pins follow: red and green on, blue off.
    const channels = await page.$$eval('#leds [data-name="led-gpio"] .channels div', (rows) => rows.map((row) => row.textContent));
    assert.deepEqual(channels.map((text) => text.split(' ').pop()), ['high', 'high', 'high']);
  });

  await check('an input pin held on the page reaches the GPIO driver', async () => {
    const pin = '#gpio [data-name="gpio0"] [data-pin="7"]';
    assert.notEqual(await attribute(page, pin, 'data-direction'), 'out');
    await page.$eval(pin, (node) => node.scrollIntoView({ block: 'center' }));
    const box = await (await page.$(pin)).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    try {
      await waitForAttribute(page, pin, 'data-high', 'true');
      await board.type('gpio gpio0 7', /gpio0 pin 7 \S+ high\n/);
    } finally {
      await page.mouse.up();
    }
    await page.waitForFunction((css) => document.querySelector(css)?.getAttribute('data-high') === 'false', { timeout: 10000 }, pin);
    await board.type('gpio gpio0 7', /gpio0 pin 7 \S+ low\n/);
    // An output pin is not offered for pressing.
    assert.equal(await page.$eval('#gpio [data-name="gpio0"] [data-pin="2"]', (node) => node.classList.contains('input')), false);
  });

  await check('a Wi-Fi scan from the page lists the networks', async () => {
    await page.click('#wifi [data-name="wifi0"] button');
    await page.waitForFunction(() => document.querySelectorAll('#wifi .networks tr').length > 1, { timeout: 10000 });
    const networks = await page.$$eval('#wifi .networks td:first-child', (cells) => cells.map((cell) => cell.textContent));
    assert.ok(networks.includes('Home Wifi'), networks.join(', '));
  });

  await check('a service started from the page runs', async () => {
    const from = board.output.length;
    await page.click('#services tr[data-id="board-demo"] button.start');
    await waitForAttribute(page, '#services tr[data-id="board-demo"]', 'data-state', 'started');
    // Its thread runs: it shows its first colour on the LEDs, on the page too.
    await board.waitForOutput(/board_demo led-gpio colour red \(255, 0, 0\)/, from);
    await waitForAttribute(page, '#leds [data-name="led-gpio"]', 'data-rgb', '255,0,0');
    // The log streams in, each line in its level's colour (info: green, class c32).
    await page.waitForFunction(() => [...document.querySelectorAll('#log div.c32')].some((line) => /I \(\d+\) board_demo .*colour red/.test(line.textContent)),
      { timeout: 10000 });
  });

  await check('tasks, battery and backlights are shown', async () => {
    await page.waitForSelector('#tasks tr[data-name="board_view"]', { timeout: 10000 });
    const battery = await page.$eval('#battery', (node) => node.textContent);
    assert.match(battery, /\d+ mV, \d+ %/);
    assert.ok(await page.$('#backlights [data-name="backlight-pwm"]'));
  });

  await check('on a phone the page fits the screen\'s width', async () => {
    await page.setViewport({ width: 375, height: 740, isMobile: true, hasTouch: true });
    await page.waitForFunction(() => document.documentElement.scrollWidth <= window.innerWidth, { timeout: 5000 });
    await page.setViewport({ width: 1100, height: 900 });
  });

  await check('the page loaded nothing from outside', async () => {
    assert.deepEqual(page.outsideRequests, []);
  });

  if (screenshot) {
    await page.setViewport({ width: 1100, height: 900 });
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await page.screenshot({ path: screenshot, fullPage: false });
  }
} catch (error) {
  failed = true;
  console.log(`not ok - the page could not be driven\n${error.stack}`);
} finally {
  await browser.close();
}

const ended = await board.end();
if (ended.code !== 0) {
  failed = true;
  console.log(`not ok - the board ended with ${ended.code ?? ended.signal} after exit`);
}
process.exit(failed ? 1 : 0);
