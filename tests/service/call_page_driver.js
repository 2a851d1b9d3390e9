// Runs the call page's script without a browser: a stub document, a stub WebSocket and a
// recording QUORBApp bridge. Usage: node call_page_driver.js PAGE SEARCH HASH STEPS_JSON BRIDGE [DEVICES]
// Prints {"reports": [...], "ended": n, "sockets": [{"url", "sent"}], "error": text|null}.
// DEVICES, a JSON list of {kind, label, deviceId} (or "deny"), gives the page stub media devices;
// then "media" lists the getUserMedia constraints, "tracks" the opened microphone tracks and
// "sinks" the output device ids set, in order. Steps run one per turn of the event loop, so the
// page's promises settle in between.
"use strict";
const fs = require("fs");
const vm = require("vm");

const [page, search, hash, stepsJson, bridge, devicesJson] = process.argv.slice(2);
const html = fs.readFileSync(page, "utf8");
const script = html.slice(html.indexOf("<script>") + 8, html.lastIndexOf("</script>"));

const out = { reports: [], ended: 0, sockets: [], error: null };
function element() {
  return {
    textContent: "", className: "", appendChild() {}, setAttribute() {},
    setSinkId(id) { out.sinks.push(id); return Promise.resolve(); },
  };
}
const elements = {};
class StubSocket {
  constructor(url) {
    this.url = url;
    this.readyState = 0;
    this.record = { url, sent: [] };
    out.sockets.push(this.record);
    StubSocket.last = this;
  }
  send(text) { this.record.sent.push(JSON.parse(text)); }
  close() { this.readyState = 3; }
}
const window = {
  location: { search, hash, host: "127.0.0.1:9", protocol: "http:", pathname: "/" },
  document: {
    getElementById: (id) => (elements[id] = elements[id] || element()),
    createElement: element,
    body: element(),
    documentElement: {},
  },
  WebSocket: StubSocket,
  URLSearchParams,
  JSON,
  Number,
  Math,
  String,
};
if (bridge === "yes") {
  window.QUORBApp = { state: (text) => out.reports.push(JSON.parse(text)), ended: () => out.ended++ };
}
if (devicesJson) {
  Object.assign(out, { media: [], tracks: [], sinks: [] });
  const devices = devicesJson === "deny" ? [] : JSON.parse(devicesJson);
  const denied = devicesJson === "deny";
  window.navigator = {
    mediaDevices: {
      getUserMedia(constraints) {
        out.media.push(constraints);
        if (denied) return Promise.reject({ name: "NotAllowedError" });
        const wanted = constraints.audio.deviceId && constraints.audio.deviceId.exact;
        const device = devices.find((d) => d.kind === "audioinput" && (!wanted || d.deviceId === wanted));
        if (!device) return Promise.reject({ name: "NotFoundError" });
        const track = {
          label: device.label, enabled: true, stopped: false,
          getSettings() { return { deviceId: device.deviceId }; },
          stop() { this.stopped = true; },
        };
        out.tracks.push(track);
        return Promise.resolve({ getAudioTracks: () => [track], getTracks: () => [track] });
      },
      enumerateDevices() { return Promise.resolve(devices.map((d) => Object.assign({}, d))); },
    },
  };
}
window.window = window;
const context = vm.createContext(window);
const turn = () => new Promise((resolve) => setTimeout(resolve, 0));
(async () => {
  try {
    vm.runInContext(script, context);
    await turn();
    for (const step of JSON.parse(stepsJson)) {
      const socket = StubSocket.last;
      if (step.ctl) {
        window.QUORBCtl[step.ctl](...(step.args || []));
      } else if (step.socket === "open") {
        socket.readyState = 1;
        socket.onopen();
      } else if (step.socket === "message") {
        socket.onmessage({ data: JSON.stringify(step.data) });
      } else if (step.socket === "close") {
        socket.readyState = 3;
        socket.onclose();
      }
      await turn();
    }
  } catch (e) {
    out.error = String(e);
  }
  process.stdout.write(JSON.stringify(out));
})();
