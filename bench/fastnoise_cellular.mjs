// FastNoiseLite's 3D cellular noise (the module whose file is the first argument) over as many samples as the
// cellular benchmark's top surface, 2048 x 2048, with cells of the same size, 32 pixels: evaluations per second on
// Node's one thread. The samples rise and fall over the grid as a terrain's surface would.
import { pathToFileURL } from "node:url";

const { default: FastNoiseLite } = await import(pathToFileURL(process.argv[2]).href);
const noise = new FastNoiseLite(7);
noise.SetNoiseType(FastNoiseLite.NoiseType.Cellular);
noise.SetFrequency(1 / 32);
noise.SetCellularJitter(1.0);
noise.SetCellularReturnType(FastNoiseLite.CellularReturnType.CellValue);

const side = 2048;
const surface = (i, j) => 512 * (0.5 + 0.5 * Math.sin(i / 97) * Math.cos(j / 89));
const evaluate = () => {
  let sum = 0;
  for (let i = 0; i < side; ++i)
    for (let j = 0; j < side; ++j) sum += noise.GetNoise(j, i, surface(i, j));
  return sum;
};

evaluate();  // lets the just-in-time compiler settle first
const start = process.hrtime.bigint();
const sum = evaluate();
const seconds = Number(process.hrtime.bigint() - start) * 1e-9;
const rate = (side * side) / seconds;
console.log(`FastNoiseLite 3D cellular: ${side * side} samples in ${seconds.toFixed(3)} s, ` +
            `${(rate / 1e6).toFixed(2)}M evaluations per second on one thread (checksum ${sum.toFixed(3)})`);
