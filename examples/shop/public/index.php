<?php

declare(strict_types=1);

require __DIR__ . '/../vendor/autoload.php';

use Shop\Catalog\Category;
use Shop\Catalog\Product;
use Shop\Order\Cart;
use Shop\Order\Checkout;
use Shop\Support\EchoLogger;

use function Shop\Support\money;

$cart = new Cart();
$cart->add(new Product('Dune', money(1250), Category::Books));
$cart->add(new Product('Abbey Road', money(1999), Category::Music), 2);

$formatter = fn (Product $p): string => $p->getName() . ': ' . $p->getPrice()->format();

$checkout = new Checkout(new EchoLogger());
while (!$checkout->pay($cart)) {
    break;
}
echo $checkout->status()->name, PHP_EOL;
