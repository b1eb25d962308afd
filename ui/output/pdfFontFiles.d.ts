// The PDF fonts, packed at build time by pdfFontsPlugin (base64 of each font file).
declare module 'virtual:pdf-fonts' {
  export const regular: string;
  export const bold: string;
}
