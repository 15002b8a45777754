// Runs lumovar-cli-worker.js (lumovar-cli built for a page's worker) with the
// page's arguments and sends its output back line by line.
'use strict';
self.onmessage = (message) => {
  importScripts('lumovar-cli-worker.js');
  LumovarCli({
    arguments: message.data,
    mainScriptUrlOrBlob: new URL('lumovar-cli-worker.js', self.location.href).href,
    print: (text) => postMessage({type: 'line', text: text}),
    printErr: (text) => postMessage({type: 'line', text: text}),
    onExit: (code) => postMessage(code === 0 ? {type: 'done'} : {type: 'fault', text: 'exit status ' + code}),
    onAbort: (what) => postMessage({type: 'fault', text: String(what)}),
  }).catch((e) => postMessage({type: 'fault', text: String(e)}));
};
