/* The layout of an item and of the receipt. */

#define RECEIPT_NO     42

#define ITEM_NAME      1
#define ITEM_QTY       2
#define ITEM_PRICE     3

#define WIDTH_NAME     12
#define WIDTH_QTY      5
#define WIDTH_PRICE    10
#define WIDTH_TOTAL    11

#xcommand RULE => QOut( Replicate( "-", WIDTH_NAME + WIDTH_QTY + WIDTH_PRICE + WIDTH_TOTAL + 4 ) )
