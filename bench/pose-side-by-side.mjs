// Sprout's model runtime beside the TFLite runtime (LiteRT.js) on the same model files and thread
// counts: one markdown table of median and p90 latency, and ours ÷ peer.
//   node bench/pose-side-by-side.mjs BUILD_DIR
// BUILD_DIR is a configured and built tree (build/default); the peer is installed into it.
import {execFileSync} from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const build = path.resolve(process.argv[2] ?? 'build/default');
const models = path.join(build, 'assets/Assets/ProjectAssets/Models');
const peerDir = path.join(build, 'bench-peer');
const all = os.cpus().length;
const threadCounts = [1, 4, all];
const runs = 50;

execFileSync(path.join(here, 'peer/setup'), [peerDir], {stdio: ['ignore', 'ignore', 'inherit']});

// Ours: Google Benchmark's JSON, counters median_ms and p90_ms, label "<model> <backend> <n>t".
const ours = new Map();
const json = JSON.parse(execFileSync(path.join(build, 'bench/bench_models'),
    ['--benchmark_format=json', '--benchmark_filter=BM_Model'], {maxBuffer: 1 << 26}).toString());
for (const b of json.benchmarks) {
  const [model, backend, t] = b.label.split(' ');
  ours.set(`${model} ${backend} ${parseInt(t)}`, b);
}

function peer(model, threads) {
  const out = execFileSync('node', ['--experimental-wasm-relaxed-simd', path.join(peerDir, 'litert-bench.mjs'),
      path.join(models, `${model}.tflite`), String(threads), String(runs)],
      {env: {...process.env, SPROUT_PEER_DIR: peerDir}, stdio: ['ignore', 'pipe', 'ignore']});
  return JSON.parse(out.toString().trim().split('\n').pop());
}

const fmt = (v) => (v === undefined ? '–' : v.toFixed(2));
const rows = ['| model | threads | ours XNNPACK median / p90 ms | ours reference median ms | LiteRT.js median / p90 ms | ours ÷ peer |',
              '|---|---|---|---|---|---|'];
for (const model of ['pose_detection', 'pose_landmark_lite', 'pose_landmark_full', 'pose_landmark_heavy']) {
  const reference = ours.get(`${model} reference 1`);
  for (const threads of threadCounts) {
    const x = ours.get(`${model} xnnpack ${threads}`);
    const p = peer(model, threads);
    rows.push(`| ${model} | ${threads} | ${fmt(x?.median_ms)} / ${fmt(x?.p90_ms)} | ` +
              `${threads === 1 ? fmt(reference?.median_ms) : ''} | ${fmt(p.median)} / ${fmt(p.p90)} | ` +
              `${x ? (x.median_ms / p.median).toFixed(2) : '–'} |`);
  }
}
console.log(rows.join('\n'));
