// A run of nimbra-posix-board with the page and the console, and the system's
// headless Chromium pointed at the page: what the page tests and the
// benchmark share.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';
export const SKIP = 77;

// Exits with SKIP, saying why, when the browser or the driver is missing.
export async function loadPuppeteerOrSkip() {
  if (!existsSync(CHROMIUM)) {
    console.log(`SKIP: no Chromium at ${CHROMIUM} (scripts/setup.sh web installs it)`);
    process.exit(SKIP);
  }
  try {
    return (await import('puppeteer-core')).default;
  } catch {
    console.log('SKIP: puppeteer-core is not installed (scripts/setup.sh web runs npm ci)');
    process.exit(SKIP);
  }
}

export function deviceNames(program) {
  const listed = spawnSync(program, ['--list-devices', '--virtual-clock'], { encoding: 'utf8' });
  return listed.stdout.split('\n').filter((line) => line && !line.includes('\x1b')).map((line) => line.split(/\s+/)[0]);
}

export class Board {
  constructor(program, args = ['--web', '0', '--shell']) {
    this.output = '';
    this.child = spawn(program, args, { stdio: ['pipe', 'pipe', 'inherit'] });
    this.child.stdout.setEncoding('utf8');
    this.child.stdout.on('data', (text) => { this.output += text; });
    this.exited = new Promise((resolve) => this.child.on('exit', (code, signal) => resolve({ code, signal })));
  }

  async waitForOutput(pattern, from = 0, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      const match = pattern.exec(this.output.slice(from));
      if (match) return match;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    throw new Error(`no ${pattern} in the board's output after ${timeoutMs} ms:\n${this.output.slice(from).slice(-2000)}`);
  }

  async address() {
    return (await this.waitForOutput(/board view: (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)/))[1];
  }

  // Types a console line and waits for an answer that matches `pattern`.
  async type(line, pattern) {
    const from = this.output.length;
    this.child.stdin.write(`${line}\n`);
    return pattern ? this.waitForOutput(pattern, from) : null;
  }

  async end() {
    if (this.child.exitCode === null) this.child.stdin.end('exit\n');
    return this.exited;
  }
}

export async function launchBrowser(puppeteer) {
  const profile = mkdtempSync(join(tmpdir(), 'board-view-chromium-'));
  // puppeteer adds --headless; a container's small /dev/shm is not relied on.
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-dev-shm-usage', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); rmSync(profile, { recursive: true, force: true }); };
  return browser;
}

// Opens the page; every request that leaves the board's own address is
// refused and recorded in page.outsideRequests.
export async function openPage(browser, address) {
  const page = await browser.newPage();
  const origin = new URL(address).origin;
  page.outsideRequests = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().startsWith(origin) || request.url().startsWith('data:')) return request.continue();
    page.outsideRequests.push(request.url());
    return request.abort();
  });
  await page.goto(address, { waitUntil: 'load' });
  await page.waitForSelector('#connection.live', { timeout: 10000 });
  return page;
}
