// The board view's page: draws the state that the board pushes on its
// WebSocket and sends every change as a command line of the board's own
// operations (POST /command), as one would type it on the console.
const token = new URLSearchParams(location.search).get('token') ?? '';
const MAX_LOG_LINES = 500;
const $ = (id) => document.getElementById(id);

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === null || value === undefined) continue;
    if (name === 'class') node.className = value;
    else if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
    else node.setAttribute(name, value);
  }
  for (const child of children) node.append(child);
  return node;
}

async function run(line) {
  const response = await fetch(`/command?token=${encodeURIComponent(token)}`, { method: 'POST', body: line });
  const answer = response.ok ? await response.json() : { ok: false, text: await response.text() };
  const output = $('console-output');
  output.textContent = `> ${line}\n${answer.text}`;
  output.classList.toggle('error', !answer.ok);
  return answer;
}
window.boardRun = run;

const draw = {
  devices(rows) {
    const children = new Map();
    for (const row of rows) {
      if (!children.has(row.parent)) children.set(row.parent, []);
      children.get(row.parent).push(row);
    }
    const names = new Set(rows.map((row) => row.name));
    const branch = (row) => {
      const item = element('li', { 'data-name': row.name },
        element('span', { class: 'name' }, row.name), ' ',
        element('span', { class: 'type' }, row.type), ' ',
        element('span', { class: 'driver' }, row.driver), ' ',
        element('span', { class: row.state }, row.state));
      const below = children.get(row.name);
      if (below) item.append(element('ul', {}, ...below.map(branch)));
      return item;
    };
    $('devices').replaceChildren(...rows.filter((row) => !names.has(row.parent)).map(branch));
  },
  leds(rows) {
    $('leds').replaceChildren(...rows.map((led) => {
      const [red, green, blue] = led.rgb;
      const colour = `rgb(${red}, ${green}, ${blue})`;
      const lamp = element('div', { class: 'led', title: colour });
      lamp.style.background = colour;
      lamp.style.setProperty('--glow', colour);
      const channels = led.channels.map((channel) => element('div', { class: channel.high ? 'pin-high' : '' },
        channel.period ? `${channel.source} ${channel.duty}/${channel.period}` : `${channel.source} ${channel.high ? 'high' : 'low'}`));
      return element('div', { class: 'card', 'data-name': led.name, 'data-rgb': led.rgb.join(',') },
        lamp, element('div', {}, element('strong', {}, led.name), element('div', { class: 'channels' }, ...channels)));
    }));
  },
  backlights(rows) {
    $('backlights').replaceChildren(...rows.map((light) => {
      const bar = element('div', { class: 'bar' }, element('div'));
      const span = Math.max(1, light.max - light.min);
      bar.firstChild.style.width = `${(100 * (light.level - light.min)) / span}%`;
      return element('div', { class: 'card', 'data-name': light.name, 'data-level': light.level },
        element('div', {}, element('strong', {}, light.name), element('div', { class: 'channels' }, `${light.level} of ${light.max}`), bar));
    }));
  },
  battery(state) {
    $('battery').replaceChildren(...state.supplies.map((supply) => element('div', { 'data-name': supply.name },
      element('strong', {}, supply.name), supply.read ? ` ${supply.mv} mV, ${supply.percent} %` : ' unreadable')));
    const samples = state.history;
    const plot = $('battery-plot');
    if (samples.length < 2) return plot.replaceChildren();
    const first = samples[0][0];
    const span = Math.max(1, samples[samples.length - 1][0] - first);
    const volts = samples.map((sample) => sample[1]);
    const low = Math.min(...volts) - 50;
    const high = Math.max(...volts) + 50;
    const points = samples.map(([at, mv]) => `${(300 * (at - first)) / span},${80 - (80 * (mv - low)) / (high - low)}`).join(' ');
    const line = document.createElementNS('http://www.w3.org/2000/svg', 'polyline');
    line.setAttribute('points', points);
    plot.replaceChildren(line);
  },
  gpio(controllers) {
    $('gpio').replaceChildren(...controllers.map((controller) => element('div', { 'data-name': controller.name },
      element('strong', {}, controller.name),
      element('div', { class: 'pins' }, ...controller.pins.map((pin) => {
        const drivable = pin.direction !== 'out';
        const button = element('div', {
          class: `pin${pin.high ? ' high' : ''}${drivable ? ' input' : ''}`, 'data-pin': pin.pin,
          'data-direction': pin.direction, 'data-high': pin.high, title: pin.user || (drivable ? 'hold to drive high' : ''),
        }, `${pin.pin} ${pin.direction} ${pin.high ? '1' : '0'}`, element('small', {}, pin.user || '\u00a0'));
        if (drivable) {
          const press = (level) => (event) => { event.preventDefault(); run(`gpio ${controller.name} ${pin.pin} ${level}`); };
          button.addEventListener('pointerdown', (event) => { button.setPointerCapture?.(event.pointerId); press(1)(event); });
          button.addEventListener('pointerup', press(0));
          button.addEventListener('pointercancel', press(0));
        }
        return button;
      })))));
  },
  wifi(radios) {
    $('wifi').replaceChildren(...radios.map((radio) => element('div', { 'data-name': radio.name },
      element('div', {}, element('strong', {}, radio.name), ` radio ${radio.radio}, station ${radio.station}`,
        radio.ssid ? ` to "${radio.ssid}" ${radio.address} (${radio.rssi} dBm)` : ''),
      element('button', { onclick: () => run('wifi scan'), disabled: radio.scanning ? '' : null }, radio.scanning ? 'scanning' : 'Scan'),
      radio.scans ? element('table', { class: 'networks' },
        element('tr', {}, element('th', {}, 'network'), element('th', {}, 'dBm'), element('th', {}, 'channel'), element('th', {}, '')),
        ...radio.networks.map((network) => element('tr', {}, element('td', {}, network.ssid), element('td', {}, network.rssi),
          element('td', {}, network.channel), element('td', {}, network.open ? 'open' : 'secured')))) : '')));
  },
  tasks(rows) {
    $('tasks').replaceChildren(
      element('tr', {}, ...['name', 'state', 'priority', 'stack free', 'cpu %'].map((title) => element('th', {}, title))),
      ...rows.map((task) => element('tr', { 'data-name': task.name }, element('td', {}, task.name), element('td', {}, task.state),
        element('td', {}, task.priority), element('td', {}, task.stack), element('td', {}, (task.cpu / 10).toFixed(1)))));
  },
  services(rows) {
    $('services').replaceChildren(...rows.map((service) => element('tr', { 'data-id': service.id, 'data-state': service.state },
      element('td', {}, service.id), element('td', {}, service.state),
      element('td', {}, element('button', { class: 'start', onclick: () => run(`start ${service.id}`) }, 'Start'), ' ',
        element('button', { class: 'stop', onclick: () => run(`stop ${service.id}`) }, 'Stop')))));
  },
};

// A log line with its colour codes ("\x1b[32m I (12) tag text\x1b[0m") as a span.
function logLine(text) {
  const match = /^\x1b\[(?:1;)?(\d+)m(.*?)(?:\x1b\[0m)?$/.exec(text);
  return element('div', match ? { class: `c${match[1]}` } : {}, match ? match[2] : text.replace(/\x1b\[[0-9;]*m/g, ''));
}

function addLog(lines, skipped) {
  const log = $('log');
  const atEnd = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
  if (skipped) log.append(element('div', { class: 'c33' }, `(${skipped} lines skipped)`));
  log.append(...lines.map(logLine));
  while (log.childElementCount > MAX_LOG_LINES) log.firstChild.remove();
  if (atEnd) log.scrollTop = log.scrollHeight;
}

function connect() {
  const socket = new WebSocket(`ws://${location.host}/ws?token=${encodeURIComponent(token)}`);
  const status = $('connection');
  socket.onopen = () => { status.textContent = 'live'; status.classList.add('live'); };
  socket.onclose = () => {
    status.textContent = 'disconnected'; status.classList.remove('live');
    setTimeout(connect, 1000);
  };
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    // The board's own table of operations: the console box offers each one.
    if (message.commands) {
      $('commands').replaceChildren(...message.commands.map((command) => element('option',
        { value: command.name, label: `${command.name} ${command.arguments} - ${command.help}` })));
    }
    for (const [name, data] of Object.entries(message.sections ?? {})) draw[name]?.(data);
    if (message.log?.length || message.skipped) addLog(message.log ?? [], message.skipped);
    if (message.sections || message.log?.length) document.body.dataset.updates = String(Number(document.body.dataset.updates ?? 0) + 1);
  };
}

const history = [];
let historyAt = 0;
$('console-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const input = $('console-input');
  const line = input.value.trim();
  if (!line) return;
  history.push(line);
  historyAt = history.length;
  input.value = '';
  run(line);
});
$('console-input').addEventListener('keydown', (event) => {
  if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
  historyAt = Math.max(0, Math.min(history.length, historyAt + (event.key === 'ArrowUp' ? -1 : 1)));
  event.target.value = history[historyAt] ?? '';
  event.preventDefault();
});

connect();
