// Page geometry and colours of the invoice PDF. Plain numbers only, so that the
// layout constants can be read (and tested) without loading the PDF writer.
import type { TemplateName } from '../core/types';

/** 8-bit RGB triple; the writer receives each component divided by 255. */
export type Rgb = readonly [number, number, number];

/** A4 in PDF points (width, height). */
export const PAGE_SIZE: readonly [number, number] = [595.28, 841.89];
export const MARGIN = 46;

export const PAGE_W = PAGE_SIZE[0];
export const PAGE_H = PAGE_SIZE[1];
/** Left edge of the content. */
export const CONTENT_LEFT = MARGIN;
/** Lowest the content reaches: the same margin as at the sides. */
export const CONTENT_BOTTOM = MARGIN;
/** Content width. */
export const CONTENT_WIDTH = PAGE_W - 2 * MARGIN;
/** Right edge of the content. */
export const CONTENT_RIGHT = CONTENT_LEFT + CONTENT_WIDTH;
/** Top line: the cursor of every fresh page. */
export const CONTENT_TOP = PAGE_H - MARGIN;
/** Width of the business and client address columns. */
export const ADDRESS_W = 0.55 * CONTENT_WIDTH;
/** Left end of the totals labels. */
export const TOTALS_X = CONTENT_RIGHT - 230;
export const CELL_INSET = 6;
export const TOP_BAR_H = 8;

export const INK: Rgb = [26, 32, 44];
export const MUTED: Rgb = [91, 100, 114];
export const FAINT: Rgb = [138, 147, 163];
export const RULE: Rgb = [227, 231, 236];
export const WHITE: Rgb = [255, 255, 255];

export interface PdfTemplate {
  primary: Rgb;
  /** Fill behind the table head, or null for a rule under it instead. */
  headFill: Rgb | null;
  /** Thickness of that rule when there is no fill. */
  headRule: number;
  headText: Rgb;
  /** Fill behind the grand total, or null for a rule above it instead. */
  grandFill: Rgb | null;
  grandText: Rgb;
  topBar: boolean;
}

/** Every template of the list has its look here: a new one fails to compile until it has. */
export type PdfTemplateName = TemplateName;

export const PDF_TEMPLATES: Readonly<Record<PdfTemplateName, PdfTemplate>> = {
  classic: {
    primary: [31, 42, 68],
    headFill: [31, 42, 68],
    headRule: 0.8,
    headText: WHITE,
    grandFill: [31, 42, 68],
    grandText: WHITE,
    topBar: false,
  },
  modern: {
    primary: [47, 79, 224],
    headFill: null,
    headRule: 1.5,
    headText: [47, 79, 224],
    grandFill: [238, 241, 254],
    grandText: [47, 79, 224],
    topBar: true,
  },
  minimal: {
    primary: [26, 32, 44],
    headFill: null,
    headRule: 0.8,
    headText: MUTED,
    grandFill: null,
    grandText: [26, 32, 44],
    topBar: false,
  },
};

/** Any unknown template name falls back to classic, so old or restored rows still print. */
export function pdfTemplate(name: string | null | undefined): PdfTemplate {
  return name === 'modern' || name === 'minimal' ? PDF_TEMPLATES[name] : PDF_TEMPLATES.classic;
}

export interface BadgeColors {
  fill: Rgb;
  text: Rgb;
}

export const STATUS_COLORS: Readonly<Record<string, BadgeColors>> = {
  Paid: { fill: [230, 245, 239], text: [18, 128, 92] },
  'Partially Paid': { fill: [253, 243, 226], text: [161, 92, 7] },
  Unpaid: { fill: [238, 240, 243], text: [75, 85, 101] },
  Overdue: { fill: [253, 238, 234], text: [196, 50, 10] },
  Credited: { fill: [241, 235, 251], text: [107, 63, 192] },
};
