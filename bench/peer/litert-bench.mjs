// LiteRT.js under Node: latency of one model at a thread count, as one JSON line on stdout
// (median and p90 in milliseconds over `runs` runs after 10 warm-up runs).
//   node --experimental-wasm-relaxed-simd litert-bench.mjs MODEL.tflite THREADS RUNS
// LiteRT.js is built for browsers; the shims below give it what it looks for in one.
import {readFileSync} from 'node:fs';
import {fileURLToPath} from 'node:url';
import path from 'node:path';
import os from 'node:os';
globalThis.navigator ??= {userAgent: 'node', hardwareConcurrency: os.cpus().length, gpu: undefined};
globalThis.self ??= globalThis;
// The runtime loads its Wasm glue as a classic script; run it in this global scope.
import vm from 'node:vm';
import {createRequire} from 'node:module';
globalThis.require ??= createRequire(import.meta.url);
globalThis.importScripts = (url) => {
  const file = String(url).startsWith('file:') ? fileURLToPath(String(url)) : String(url);
  vm.runInThisContext(readFileSync(file, 'utf8'), {filename: file});
};
const [modelPath, threadsArg = '1', runsArg = '50'] = process.argv.slice(2);
const threads = Number(threadsArg);
// A copy of the package's wasm folder marked CommonJS (made by ./setup): Node's workers load the
// glue as a script. SPROUT_PEER_DIR is where ./setup installed the package.
const peerDir = process.env.SPROUT_PEER_DIR ?? path.dirname(fileURLToPath(import.meta.url));
const wasmDir = path.join(peerDir, 'wasmcjs') + '/';
globalThis.__dirname = wasmDir;  // the glue finds its .wasm beside itself
// Threads are Node workers that load the glue script by its file name.
globalThis.__filename = wasmDir + (threads > 1 ? 'litert_wasm_threaded_internal.js' : 'litert_wasm_internal.js');
const core = await import(path.join(peerDir, 'node_modules', '@litertjs', 'core', 'dist', 'index.js'));
await core.loadLiteRt(wasmDir, {threads: threads > 1});
const model = await core.loadAndCompile(new Uint8Array(readFileSync(modelPath)), {accelerator: 'wasm', cpuOptions: {numThreads: threads}});
const details = model.getInputDetails ? model.getInputDetails() : null;
const shape = details ? Array.from(Object.values(details[0].shape)) : [1, 224, 224, 3];
const n = shape.reduce((a, b) => a * b, 1);
const input = new core.Tensor(new Float32Array(n).fill(0.5), shape);
const times = [];
for (let i = 0; i < 10 + Number(runsArg); i++) {
  const t0 = performance.now();
  const out = await model.run([input]);
  const t1 = performance.now();
  for (const o of out) o.delete();
  if (i >= 10) times.push(t1 - t0);
}
times.sort((a, b) => a - b);
console.log(JSON.stringify({model: path.basename(modelPath), threads, median: times[times.length >> 1], p90: times[Math.floor(times.length * 0.9)]}));
process.exit(0);
