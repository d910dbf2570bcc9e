// Photo operations: shrinking a picked image to the stored JPEG form, and the
// data-URL round trip the backup file uses.

export const PHOTO_MAX_SIDE = 800;
export const PHOTO_JPEG_QUALITY = 0.85;

/** Target size of a shrunk photo: longest side at most maxSide, never enlarged, never 0. */
export function shrunkSize(
  width: number,
  height: number,
  maxSide: number = PHOTO_MAX_SIDE,
): { width: number; height: number } {
  const factor = Math.min(1, maxSide / Math.max(width, height));
  return {
    width: Math.max(1, Math.round(width * factor)),
    height: Math.max(1, Math.round(height * factor)),
  };
}

export async function shrinkToJpeg(file: Blob, maxSide: number = PHOTO_MAX_SIDE): Promise<Blob> {
  // A file that is no image rejects here with the decoder's own error.
  const bitmap = await createImageBitmap(file);
  let canvas: HTMLCanvasElement;
  try {
    const size = shrunkSize(bitmap.width, bitmap.height, maxSide);
    canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const ctx = canvas.getContext("2d");
    if (!ctx) throw new Error("Bild konnte nicht verarbeitet werden");
    ctx.drawImage(bitmap, 0, 0, size.width, size.height);
  } finally {
    bitmap.close();
  }
  return new Promise<Blob>((resolve, reject) => {
    canvas.toBlob(
      (blob) => (blob ? resolve(blob) : reject(new Error("Bild konnte nicht verarbeitet werden"))),
      "image/jpeg",
      PHOTO_JPEG_QUALITY,
    );
  });
}

export function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as string);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

export async function dataUrlToBlob(dataUrl: string): Promise<Blob> {
  const response = await fetch(dataUrl);
  return response.blob();
}
