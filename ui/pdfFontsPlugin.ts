// Packs the PDF fonts into the interface at build time, from the Debian package
// `fonts-liberation2`: Liberation Sans has Helvetica's advance widths, so the layout
// measured with Helvetica's metrics draws the same, and its licence (SIL OFL 1.1)
// lets us ship it with its licence text beside it.
//
// The fonts arrive as a script module (`virtual:pdf-fonts`, base64 text) rather than
// as font files to fetch: the desktop page may only load scripts from its own origin,
// not fetch from it, and one loading path then serves the page, the tests and the
// benchmark alike.
import { readFileSync } from 'node:fs';
import type { Plugin } from 'vite';

const PACKAGE = 'fonts-liberation2';
const FONT_DIR = '/usr/share/fonts/truetype/liberation2';
const LICENCE = `/usr/share/doc/${PACKAGE}/copyright`;
export const PDF_FONT_FILES = {
  regular: `${FONT_DIR}/LiberationSans-Regular.ttf`,
  bold: `${FONT_DIR}/LiberationSans-Bold.ttf`,
} as const;

const MODULE_ID = 'virtual:pdf-fonts';
const RESOLVED_ID = `\0${MODULE_ID}`;

function readPackaged(path: string): Buffer {
  try {
    return readFileSync(path);
  } catch {
    throw new Error(
      `${path} is missing: install the Debian package ${PACKAGE} (scripts/setup.sh does).`,
    );
  }
}

export function pdfFontsPlugin(): Plugin {
  return {
    name: 'tarvelo-pdf-fonts',
    resolveId: (id) => (id === MODULE_ID ? RESOLVED_ID : null),
    load(id) {
      if (id !== RESOLVED_ID) return null;
      const lines = Object.entries(PDF_FONT_FILES).map(
        ([face, path]) =>
          `export const ${face} = ${JSON.stringify(readPackaged(path).toString('base64'))};`,
      );
      return lines.join('\n');
    },
    generateBundle() {
      this.emitFile({
        type: 'asset',
        fileName: 'assets/fonts/LiberationSans-LICENSE.txt',
        source: readPackaged(LICENCE),
      });
    },
  };
}
