// The front panel's page: every action is a simulator command sent over the WebSocket; the
// server pushes the LCD, the instrument's state, printouts and the log.
"use strict";

const INK = [0x1e, 0x2a, 0x1e], PAPER = [0xc4, 0xd2, 0xb0];
const BLINK_MODE = 0x109, BLINK_PHASE_MS = 500, PLANE_BYTES = 3200;
const KEYS = { r: "run", b: "bumper", Escape: "escape", ArrowUp: "up", ArrowDown: "down", Enter: "enter" };

// What the page holds, also for tests that drive it.
const panel = window.panel = { mode: 1, plane1: new Uint8Array(PLANE_BYTES), plane2: new Uint8Array(PLANE_BYTES),
                               phase: 1, frames: 0, replies: [], printouts: [], status: {}, uploadLimit: 0 };
let socket = null;
const $ = (id) => document.getElementById(id);

const lcd = $("lcd").getContext("2d");
const picture = lcd.createImageData(160, 160);

function drawLcd() {
  const plane = panel.mode === BLINK_MODE && panel.phase === 2 ? panel.plane2 : panel.plane1;
  const pixels = picture.data;
  for (let i = 0; i < 160 * 160; i++) {
    const colour = (plane[i >> 3] >> (7 - (i & 7))) & 1 ? INK : PAPER;
    pixels[4 * i] = colour[0]; pixels[4 * i + 1] = colour[1]; pixels[4 * i + 2] = colour[2]; pixels[4 * i + 3] = 255;
  }
  lcd.putImageData(picture, 0, 0);
}

// The shown pixels, 1 black, row by row: what a test compares with the board.
panel.lcdPixels = () => {
  const data = lcd.getImageData(0, 0, 160, 160).data, bits = [];
  for (let i = 0; i < 160 * 160; i++) bits.push(data[4 * i] === INK[0] && data[4 * i + 1] === INK[1] ? 1 : 0);
  return bits.join("");
};

setInterval(() => {
  if (panel.mode !== BLINK_MODE) return;
  panel.phase = panel.phase === 1 ? 2 : 1;
  drawLcd();
}, BLINK_PHASE_MS);

function send(command) {
  if (socket && socket.readyState === WebSocket.OPEN) socket.send(command);
  else showReply({ command, output: "", error: "not connected to the simulator\n" });
}

function showReply(reply) {
  panel.replies.push(reply);
  const line = document.createElement("div");
  line.textContent = "> " + reply.command + "\n" + reply.output + reply.error;
  if (reply.error) line.className = "error";
  const box = $("replies");
  box.prepend(line);
  while (box.childNodes.length > 6) box.lastChild.remove();
}

function showStatus(s) {
  panel.status = s;
  $("lid").textContent = s.lidClosed ? "closed" : "open";
  $("latch").textContent = s.latchSticks ? "sticks (the program's pulse leaves the lid shut)" : "free";
  $("tube").textContent = s.tube;
  $("label").textContent = s.label;
  $("view").textContent = s.view;
  const rotor = [];
  if (s.motorPosition !== undefined) rotor.push("motor board: position " + s.motorPosition);
  if (s.chipPosition !== undefined) rotor.push("motion chip: position " + s.chipPosition + ", " + s.chipRpm + " RPM");
  $("rotor").textContent = rotor.join("; ");
  if (s.cameraFrame && s.cameraFrame !== $("cameraFrame").textContent) {
    $("cameraFrame").textContent = s.cameraFrame;
    $("camera").src = "camera.png?frame=" + encodeURIComponent(s.cameraFrame);
  }
  const boards = ["I/O board °F (intake, exhaust): " + s.ioTemperatures.join(", ")];
  if (s.motorTemperatures) boards.push("motor board °F (intake, exhaust, FET, supply): " + s.motorTemperatures.join(", "));
  if (s.runCount !== undefined) boards.push("EEPROM run count: " + s.runCount);
  $("boards").innerHTML = "";
  for (const text of boards) { const line = document.createElement("div"); line.textContent = text; $("boards").append(line); }
}

function addPrintout(name, first) {
  if (panel.printouts.includes(name)) return;
  panel.printouts.unshift(name);
  const figure = document.createElement("figure");
  const image = document.createElement("img");
  image.src = "printouts/" + encodeURIComponent(name) + ".png";
  image.alt = name;
  const caption = document.createElement("figcaption");
  caption.textContent = name + " ";
  for (const kind of ["png", "txt"]) {
    const link = document.createElement("a");
    link.href = "printouts/" + encodeURIComponent(name) + "." + kind;
    link.download = name + "." + kind;
    link.textContent = kind.toUpperCase() + " ";
    caption.append(link);
  }
  figure.append(image, caption);
  if (first) $("printouts").append(figure); else $("printouts").prepend(figure);
}

function appendLog(text) {
  const log = $("log");
  const atEnd = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
  log.textContent += text;
  if (log.textContent.length > 200000) log.textContent = log.textContent.slice(-100000);
  if (atEnd) log.scrollTop = log.scrollHeight;
}

function connect() {
  socket = new WebSocket("ws://" + location.host + "/ws");
  socket.binaryType = "arraybuffer";
  socket.onopen = () => { $("link").textContent = "connected"; $("link").className = "up"; };
  socket.onclose = (event) => {
    $("link").textContent = "disconnected"; $("link").className = "down";
    if (event.code === 1009) showReply({ command: "upload", output: "", error: "refused: larger than the largest camera frame (" + panel.uploadLimit + " bytes)\n" });
    setTimeout(connect, 1000);
  };
  socket.onmessage = (event) => {
    if (event.data instanceof ArrayBuffer) {
      const bytes = new Uint8Array(event.data);
      panel.mode = (bytes[0] << 8) | bytes[1];
      panel.plane1 = bytes.slice(2, 2 + PLANE_BYTES);
      panel.plane2 = bytes.slice(2 + PLANE_BYTES, 2 + 2 * PLANE_BYTES);
      if (panel.mode !== BLINK_MODE) panel.phase = 1;
      panel.frames++;
      drawLcd();
      return;
    }
    const message = JSON.parse(event.data);
    if (message.type === "hello") {
      panel.uploadLimit = message.uploadLimit;
      const select = $("class");
      select.innerHTML = "";
      for (const name of message.classes) select.append(new Option(name, name, name === "unspun_tube", name === "unspun_tube"));
      $("printouts").innerHTML = ""; panel.printouts = [];
      for (const name of message.printouts) addPrintout(name, true);
      $("log").textContent = ""; appendLog(message.log);
    } else if (message.type === "status") showStatus(message);
    else if (message.type === "reply") showReply(message);
    else if (message.type === "printout") addPrintout(message.name, false);
    else if (message.type === "log") appendLog(message.text);
  };
}

// The panel's keys: held while the mouse button or the keyboard key is down.
for (const button of document.querySelectorAll("[data-key]")) {
  const key = button.dataset.key;
  const release = () => { if (button.classList.contains("held")) { button.classList.remove("held"); send("release " + key); } };
  button.addEventListener("mousedown", () => {
    button.classList.add("held");
    send("press " + key);
    // The mouse button may come up anywhere on the page: the key is released all the same.
    window.addEventListener("mouseup", release, { once: true });
  });
  button.addEventListener("mouseleave", release);
}
function keyButton(event) {
  if (event.target.closest("input, select, textarea") || event.ctrlKey || event.altKey || event.metaKey) return null;
  const key = KEYS[event.key] || KEYS[event.key.toLowerCase()];
  return key ? document.querySelector('[data-key="' + key + '"]') : null;
}
document.addEventListener("keydown", (event) => {
  const button = keyButton(event);
  if (!button) return;
  event.preventDefault();
  if (event.repeat || button.classList.contains("held")) return;
  button.classList.add("held");
  send("press " + button.dataset.key);
});
document.addEventListener("keyup", (event) => {
  const button = keyButton(event);
  if (!button || !button.classList.contains("held")) return;
  button.classList.remove("held");
  send("release " + button.dataset.key);
});

for (const button of document.querySelectorAll("[data-cmd]"))
  button.addEventListener("click", () => send(button.dataset.cmd));
$("putTube").addEventListener("click", () => send("tube " + $("class").value + " --seed " + $("seed").value));
$("setTilt").addEventListener("click", () => send("label tilt " + $("tilt").value));
$("type").addEventListener("click", () => send("type " + $("typed").value));
$("console").addEventListener("submit", (event) => { event.preventDefault(); send($("command").value); });
$("upload").addEventListener("click", () => {
  const file = $("raw").files[0];
  if (!file) return showReply({ command: "upload", output: "", error: "choose a raw file first\n" });
  file.arrayBuffer().then((bytes) => {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(bytes);
    else showReply({ command: "upload", output: "", error: "not connected to the simulator\n" });
  });
});

drawLcd();
connect();
